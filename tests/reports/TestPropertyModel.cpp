// Properties: values and their XML forms, the order of events in SetValue,
// copies by name, sorting and captions.
#include "core/xml/GmXml.h"
#include "core/pictures/UnitVostGraphic.h"
#include "reports/pages/UnitProperty.h"
#include "reports/pages/UnitPropertyNames.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QStringList>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace TestPropertyModelImpl {

// The list goes under a Details element and the whole document comes back as text, so two lists
// can be compared by their stored form alone, as the round-trip checks below do.
QString XmlOf(const TPropertyList &list)
{
    TGmXML doc;
    list.SaveToXml(doc.Nodes().AddElement(u"Details")->Children());
    return doc.GetText();
}

// The text has to contain a Details element, because the lookup result is used at once. The parsed
// document is local and is gone when the call returns.
void LoadXml(TPropertyList &list, const QString &text)
{
    TGmXML doc;
    doc.SetText(text);
    list.LoadFromXml(doc.Nodes().FindByName(u"Details")->Children());
}

// Builds a 3 by 2 blue picture as BMP bytes in memory and puts one zero byte in front. The damaged
// picture used further down starts the same way. Tests that decode this text expect width 3, and
// height 2 where they check it.
QByteArray SmallBitmapText()
{
    QImage image(3, 2, QImage::Format_RGB888);
    image.fill(Qt::blue);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return QByteArray(1, '\0') + bmp;
}

} // namespace TestPropertyModelImpl

using namespace TestPropertyModelImpl;

// Each kind writes its element text as the table says and reads it back.
TEST(PropertyModel, EveryKindHasItsXmlText)
{
    // Text is the escaped content expected between the tags, not the plain value.
    struct Case
    {
        TPropertyKind Kind;
        QVariant Value;
        QString Text;
    };
    // The colour is written in decimal: 0x00FF8000 is 255 * 65536 + 32768 = 16744448. The last
    // rows cover values that are unset or do not fit the kind, such as "x" for an integer, which
    // is written as 0.
    const Case cases[] = {
        {pkLength, 12.5, "12.5"},
        {pkLongLength, 2000.0, "2000"},
        {pkInteger, -7, "-7"},
        {pkBoolean, true, "1"},
        {pkBoolean, false, "0"},
        {pkString, QStringLiteral("a<b & 'c'>"), "a&lt;b &amp; &pos;c&pos;&gt;"},
        {pkList, 2, "2"},
        {pkColor, 0x00FF8000, "16744448"},
        {pkBrushStyle, QVariant::fromValue<uchar>(4), "4"},
        {pkPenStyle, QVariant::fromValue<uchar>(5), "5"},
        {pkMemoText, QStringLiteral("Line 1\r\nLine <2>"), "Line 1\r\nLine &lt;2&gt;"},
        {pkExpression, QStringLiteral("[Mean] > 5"), "[Mean] &gt; 5"},
        {pkFontName, QStringLiteral("Arial"), "Arial"},
        {pkAnchors, 5, "5"},
        // an empty value is the zero of its kind
        {pkLength, QVariant(), "0"},
        {pkBoolean, QVariant(), "0"},
        {pkString, QVariant(), ""},
        {pkInteger, QStringLiteral("x"), "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1 text %2").arg(c.Kind).arg(c.Text).toStdString());
        TPropertyList list;
        list.Add(QStringLiteral("P"), c.Kind, c.Value);
        const QString xml = XmlOf(list);
        EXPECT_TRUE(xml.contains(QStringLiteral("<P>") + c.Text + QStringLiteral("</P>"))) << xml.toStdString();

        // The second list knows the name and kind but has no value, so whatever it saves must come
        // from the XML. Comparing the saved forms also works for the row that starts as "x": both
        // sides hold 0 by then.
        TPropertyList back;
        TProperty *p = back.Add(QStringLiteral("P"), c.Kind, QVariant());
        LoadXml(back, xml);
        EXPECT_EQ(XmlOf(back), xml);
        // Reading a stored value is not an edit, so the list must not look modified afterwards.
        EXPECT_FALSE(back.Modified);
        // Matching XML alone would not show that "1" turned back into a true value, so booleans
        // are also read through their getter.
        if (c.Kind == pkBoolean) {
            EXPECT_EQ(p->GetAsBoolean(), c.Value.toBool());
        }
    }
}

TEST(PropertyModel, UnreadableElementTextsReadAsZeroOfTheirKind)
{
    // The start values are deliberately not zero or false. A zero after loading therefore proves
    // that the element was read and rejected, and not that the default was left in place.
    TPropertyList list;
    TProperty *length = list.Add(QStringLiteral("L"), pkLength, 5.0);
    TProperty *flag = list.Add(QStringLiteral("B"), pkBoolean, true);
    TProperty *number = list.Add(QStringLiteral("I"), pkInteger, 9);
    TProperty *kept = list.Add(QStringLiteral("K"), pkInteger, 42);
    // A number is taken as a whole or not at all: "12abc" gives 0, not 12, and "1,5x" gives 0, not
    // 1. The element Other belongs to no property and is passed over.
    LoadXml(list, "<Details><L>1,5x</L><B>abc</B><I>12abc</I><Other>3</Other></Details>");
    EXPECT_EQ(length->GetAsFloat(), 0.0);
    EXPECT_FALSE(flag->GetAsBoolean());
    EXPECT_EQ(number->GetAsInteger(), 0);
    EXPECT_EQ(kept->GetAsInteger(), 42); // missing element: the default stays
    // A list can be loaded again. The flag that became false from "abc" takes the value of the new
    // element.
    LoadXml(list, "<Details><B>1</B></Details>");
    EXPECT_TRUE(flag->GetAsBoolean());
}

TEST(PropertyModel, GettersConvertAndNeverRaise)
{
    struct Case
    {
        QVariant Value;
        QString AsString;
        int AsInteger;
        double AsFloat;
        bool AsBoolean;
    };
    // Each row gives one stored value and what all four getters make of it. Rounding to an integer
    // takes a half to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. A number too large for
    // an integer gives 0 and is not cut down or wrapped, while its float and text forms stay
    // exact.
    const Case cases[] = {
        {QVariant(), "", 0, 0.0, false},
        {QVariant(2.5), "2.5", 2, 2.5, true},     // halves to even
        {QVariant(3.5), "3.5", 4, 3.5, true},
        {QVariant(true), "True", 1, 1.0, true},
        {QVariant(QStringLiteral(" 17 ")), " 17 ", 17, 17.0, true},
        {QVariant(QStringLiteral("4.25")), "4.25", 4, 4.25, true},
        {QVariant(QStringLiteral("False")), "False", 0, 0.0, false},
        {QVariant(QStringLiteral("abc")), "abc", 0, 0.0, false},
        {QVariant(1e12), "1000000000000", 0, 1e12, true}, // does not fit an integer
        {QVariant::fromValue<uchar>(6), "6", 6, 6.0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.AsString.toStdString());
        TPropertyList list;
        // The kind is pkString in every row although the values are numbers, booleans and bytes,
        // so the getters have to convert by what the value holds and not by the kind.
        TProperty *p = list.Add(QStringLiteral("P"), pkString, c.Value);
        EXPECT_EQ(p->GetAsString(), c.AsString);
        EXPECT_EQ(p->GetAsInteger(), c.AsInteger);
        EXPECT_EQ(p->GetAsFloat(), c.AsFloat);
        EXPECT_EQ(p->GetAsBoolean(), c.AsBoolean);
        // Empty means that no value was ever set. A text that converts to 0, such as "abc", still
        // counts as a value.
        EXPECT_EQ(p->IsEmpty(), !c.Value.isValid());
    }
}

TEST(PropertyModel, SetValueRunsItsStepsInOrderEvenForTheSameValue)
{
    TPropertyList list;
    TProperty *p = list.Add(QStringLiteral("Width"), pkLength, 10.0);
    // A second property makes the index passed to the list's event meaningful: Width must be
    // reported as 0.
    list.Add(QStringLiteral("Other"), pkLength, 0.0);
    QStringList log;
    // The validator gets the new value by reference and may replace it before it is stored. Here
    // anything below zero becomes 0.
    p->OnValidate = [&](TProperty &, QVariant &v) {
        log << QStringLiteral("validate %1").arg(v.toDouble());
        if (v.toDouble() < 0)
            v = 0.0;
    };
    // The log records list.Modified as seen from inside the event, which pins down that the flag
    // is set before OnChanged runs.
    p->OnChanged = [&](TProperty &sender, const QVariant &old) {
        log << QStringLiteral("changed %1->%2 modified %3").arg(old.toDouble()).arg(sender.GetAsFloat()).arg(list.Modified);
    };
    list.OnChange = [&](TPropertyList &, int index) { log << QStringLiteral("list %1").arg(index); };

    // Setting -5 logs "validate -5", is corrected to 0, and then logs "changed 10->0". The old
    // value is the one before the call, not the rejected -5.
    p->SetAsFloat(-5);
    // The value is already 0, yet all the steps run again. Handlers may therefore be called with
    // equal old and new values and must cope with that.
    p->SetAsFloat(0);
    EXPECT_EQ(log, (QStringList{"validate -5", "changed 10->0 modified 1", "list 0", "validate 0",
                                "changed 0->0 modified 1", "list 0"}));
    EXPECT_EQ(p->GetAsFloat(), 0.0);
}

TEST(PropertyModel, RefusedValueChangesNothing)
{
    TPropertyList list;
    TProperty *p = list.Add(QStringLiteral("Name"), pkString, QStringLiteral("Memo1"));
    // One counter serves both the property's event and the list's, so either of them firing after
    // a refusal makes the test fail.
    int events = 0;
    // A validator refuses a value by throwing. The exception travels out through SetAsString to
    // the caller, and it has to do so before the value is stored or the list is marked as
    // modified.
    p->OnValidate = [](TProperty &, QVariant &) { throw Exception(QStringLiteral("Item name already in use.")); };
    p->OnChanged = [&](TProperty &, const QVariant &) { ++events; };
    list.OnChange = [&](TPropertyList &, int) { ++events; };
    try {
        p->SetAsString(QStringLiteral("Memo2"));
        FAIL() << "refused value was stored";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Item name already in use."));
    }
    EXPECT_EQ(p->GetAsString(), QStringLiteral("Memo1"));
    EXPECT_FALSE(list.Modified);
    EXPECT_EQ(events, 0);
}

TEST(PropertyModel, LoadingSkipsEventsButAPictureLoadsThroughSetValue)
{
    const QString stored = EncodeGraphicText(SmallBitmapText());
    // The first pass has no Graphic property, so the Graphic element in the text is skipped. The
    // second pass adds one to show what a picture changes about loading.
    for (const bool withPicture : {false, true}) {
        SCOPED_TRACE(withPicture);
        TPropertyList list;
        int changes = 0;
        TProperty *left = list.Add(QStringLiteral("Left"), pkLength, 3.0);
        // This validator throws whenever it is called. Loading that ran validation on Left would
        // end the test with an exception.
        left->OnValidate = [](TProperty &, QVariant &) { throw Exception(QStringLiteral("validated")); };
        left->OnChanged = [&](TProperty &, const QVariant &) { ++changes; };
        TProperty *graphic = nullptr;
        if (withPicture) {
            graphic = list.Add(QStringLiteral("Graphic"), pkGraphic, QString());
            // The picture has the same throwing validator, so its load has to reach OnChanged
            // without that exception coming out.
            graphic->OnValidate = left->OnValidate;
            graphic->OnChanged = [&](TProperty &, const QVariant &) { ++changes; };
        }
        LoadXml(list, QStringLiteral("<Details><Left>7</Left><Graphic>%1</Graphic></Details>").arg(stored));
        EXPECT_EQ(left->GetAsFloat(), 7.0);
        // Only the picture marks the list as modified and raises a change event, so code that
        // loads a list with pictures cannot take Modified == false for granted afterwards.
        EXPECT_EQ(list.Modified, withPicture);
        EXPECT_EQ(changes, withPicture ? 1 : 0);
        EXPECT_FALSE(left->Loading());
        if (graphic) {
            // The picture is decoded during the load itself, before anyone asks for it.
            EXPECT_TRUE(graphic->GraphicDecoded());
            ASSERT_NE(graphic->GetGraphic(), nullptr);
            EXPECT_EQ(graphic->GetGraphic()->GetWidth(), 3);
            EXPECT_EQ(graphic->GetGraphic()->GetHeight(), 2);
            EXPECT_FALSE(graphic->Loading());
        }
    }
}

TEST(PropertyModel, PictureThatDoesNotDecodeNamesItsElement)
{
    TPropertyList list;
    TProperty *graphic = list.Add(QStringLiteral("Graphic"), pkGraphic, QString());
    // A well-formed stored text whose bitmap bytes are garbage.
    const QString stored = EncodeGraphicText(QByteArray("\0BMgarbage", 10));
    try {
        // The text encoding is intact, so the failure comes from the bitmap bytes. The message
        // must quote the property's name, so that the damaged element can be found.
        LoadXml(list, QStringLiteral("<Details><Graphic>%1</Graphic></Details>").arg(stored));
        FAIL() << "damaged picture loaded";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"Graphic\""))) << e.what();
    }
    // The loading state has to be ended on the exception path too, or the property would go on
    // treating later writes as part of a load.
    EXPECT_FALSE(graphic->Loading());
    ASSERT_NE(graphic->GetGraphic(), nullptr); // decoded once; no second raise
    EXPECT_FALSE(graphic->GetGraphic()->HasPicture());

    // Stored text that does not decode at all is simply no picture.
    LoadXml(list, QStringLiteral("<Details><Graphic>!!notbase64</Graphic></Details>"));
    // In this case the value becomes empty and nothing is thrown, unlike the damaged bitmap above.
    EXPECT_TRUE(graphic->GetAsString().isEmpty());
    EXPECT_FALSE(graphic->GetGraphic()->HasPicture());
}

TEST(PropertyModel, CopyValuesMatchesByNameAndKeepsEvents)
{
    TPropertyList target;
    TProperty *a = target.Add(QStringLiteral("A"), pkInteger, 1);
    TProperty *b = target.Add(QStringLiteral("B"), pkInteger, 2);
    TProperty *own = target.Add(QStringLiteral("OnlyHere"), pkInteger, 3);
    int events = 0;
    a->OnChanged = [&](TProperty &, const QVariant &) { ++events; };

    // The source has another order and a name the target lacks. Copying by position would give A
    // the value 20, and copying whole entries would add Extra or lose OnlyHere.
    TPropertyList source;
    source.Add(QStringLiteral("B"), pkInteger, 20);
    source.Add(QStringLiteral("Extra"), pkInteger, 99);
    source.Add(QStringLiteral("A"), pkInteger, 10);
    target.CopyValues(source);
    EXPECT_EQ(a->GetAsInteger(), 10);
    EXPECT_EQ(b->GetAsInteger(), 20);
    EXPECT_EQ(own->GetAsInteger(), 3);
    // Copying values is silent: no change event runs and the list stays unmodified, although A
    // went from 1 to 10.
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(target.Modified);
    EXPECT_TRUE(static_cast<bool>(a->OnChanged));
}

TEST(PropertyModel, AssignCopiesEverythingButEvents)
{
    TPropertyList source;
    TProperty *p = source.Add(QStringLiteral("Align"), pkList, 2, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
    p->SetCaption(QStringLiteral("Alignment"));
    p->SetAllowTextEdit(true);
    p->OnChanged = [](TProperty &, const QVariant &) {};
    // Latin-1 turns each byte into one character, so the binary picture survives being held in a
    // string value.
    TProperty *g = source.Add(QStringLiteral("Graphic"), pkGraphic, QString::fromLatin1(SmallBitmapText()));
    g->DecodeGraphic();

    TPropertyList copy;
    // Assign replaces the whole content, so this property must be gone afterwards. CopyValues, by
    // contrast, would have kept it.
    copy.Add(QStringLiteral("Gone"), pkInteger, 1);
    copy.Assign(source);
    ASSERT_EQ(copy.Count(), 2);
    TProperty *c = copy.GetItem(0);
    EXPECT_EQ(c->Name(), QStringLiteral("Align"));
    EXPECT_EQ(c->Caption(), QStringLiteral("Alignment"));
    EXPECT_EQ(c->Kind(), pkList);
    EXPECT_EQ(c->Options(), p->Options());
    EXPECT_TRUE(c->AllowTextEdit());
    EXPECT_EQ(c->GetAsInteger(), 2);
    EXPECT_FALSE(static_cast<bool>(c->OnChanged));
    // A copied property belongs to its new list. If it still pointed at the source, its changes
    // would mark and notify the wrong list.
    EXPECT_EQ(&c->Owner(), &copy);
    TProperty *cg = copy.GetItem(1);
    EXPECT_TRUE(cg->GraphicDecoded());
    ASSERT_NE(cg->Graphic(), nullptr);
    // The copy is already decoded but has a picture object of its own, so the two lists can be
    // changed or destroyed independently.
    EXPECT_NE(cg->Graphic(), g->Graphic());
    EXPECT_EQ(cg->Graphic()->GetWidth(), 3);
}

TEST(PropertyModel, CopiesFromOtherClassesRaiseTheirTexts)
{
    TPropertyList list;
    TProperty *p = list.Add(QStringLiteral("P"), pkInteger, 1);
    // An object of an unrelated class, which neither a list nor a property can be copied from.
    TVostGraphic other;
    struct Case
    {
        std::function<void()> Call;
        const char *Text;
    };
    // The exact texts matter, down to the full stop that ends the two property messages but not
    // the two list messages.
    const Case cases[] = {
        {[&] { list.Assign(other); }, "Cannot assign object to property list"},
        {[&] { list.CopyValues(other); }, "Expecting property list"},
        {[&] { p->Assign(other); }, "Cannot assign object to property."},
        {[&] { p->CopyValue(other); }, "Cannot copy value to property."},
    };
    for (const Case &c : cases) {
        try {
            c.Call();
            ADD_FAILURE() << "no error for " << c.Text;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Text));
        }
    }
    // A refused copy must leave the target as it was. Assign in particular must not clear the list
    // before it has checked the class of the source.
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(p->GetAsInteger(), 1);
}

TEST(PropertyModel, NamesCompareExactlyAndSortWithoutCase)
{
    TPropertyList list;
    // The order of adding decides the positions, so Left is at index 3 until the list is sorted.
    for (const char *name : {"Width", "BatchColumnNumber", "anchor", "Left", "3D"})
        list.Add(QString::fromLatin1(name), pkInteger, 0);
    EXPECT_EQ(list.IndexOfName(QStringLiteral("left")), -1);
    EXPECT_EQ(list.IndexOfName(QStringLiteral("Left")), 3);
    EXPECT_EQ(list.FindProperty(QStringLiteral("width")), nullptr);
    list.SortByName();
    QStringList order;
    for (int i = 0; i < list.Count(); ++i)
        order << list.GetItem(i)->Name();
    // With case ignored, "anchor" comes before "BatchColumnNumber". By character code the capital
    // B (66) would come before the small a (97).
    EXPECT_EQ(order, (QStringList{"3D", "anchor", "BatchColumnNumber", "Left", "Width"}));
}

TEST(PropertyModel, CaptionsAreTheNamesTheyCaption)
{
    EXPECT_EQ(PropertyCaptionCount, 62);
    EXPECT_EQ(PropertyCaption(QStringLiteral("ShowReadingNumber")), QStringLiteral("ShowReadingNumber"));
    EXPECT_EQ(PropertyCaption(QStringLiteral("3D")), QStringLiteral("3D"));
    EXPECT_EQ(PropertyCaption(QStringLiteral("NoSuchName")), QStringLiteral("NoSuchName"));
    // Record 0 is checked by itself and the loop starts at 1, because the rule that the caption is
    // the name without its prefix is only applied to the others.
    EXPECT_STREQ(PropertyCaptionRec(0).Text, "3D");
    for (int i = 1; i < PropertyCaptionCount; ++i)
        EXPECT_STREQ(PropertyCaptionRec(i).Text, PropertyCaptionRec(i).Name + 5) << i; // "SProp" + name
    // The expected widths are measured with the same metrics that are passed in, so the test does
    // not depend on the fonts of the machine.
    const QFontMetrics metrics{QFont()};
    EXPECT_GE(PropertyCaptionWidth(metrics), metrics.horizontalAdvance(QStringLiteral("BatchColumnsPerPage")));
    EXPECT_GE(PropertyCaptionWidth(metrics), metrics.horizontalAdvance(QStringLiteral("MMMMMMMMM")));
}

// Each property takes the first element of its name wherever it stands in
// the file; an element no property has is skipped, a missing one leaves the
// value. The same as each property looking up its own element.
TEST(PropertyModel, ElementsAreFoundByNameWhateverTheirOrder)
{
    // A to D are the values expected after loading, where a property without an element keeps its
    // default from makeList.
    struct Case
    {
        const char *Elements;
        int A;
        const char *B;
        double C;
        bool D;
    };
    // With repeated elements the first one wins: two A elements holding 7 and 8 give 7, wherever
    // the second stands. In the row with a lower-case "a", that element is no match for A, which
    // keeps its default 1.
    const Case cases[] = {
        {"<A>7</A><B>x</B><C>2.5</C><D>1</D>", 7, "x", 2.5, true},
        {"<D>1</D><C>2.5</C><B>x</B><A>7</A>", 7, "x", 2.5, true},
        {"<C>2.5</C><Z>9</Z><A>7</A><D>1</D><B>x</B>", 7, "x", 2.5, true},
        {"<A>7</A><A>8</A><B>x</B><B>y</B><C>2.5</C><D>1</D>", 7, "x", 2.5, true},
        {"<B>x</B><A>7</A><B>y</B><C>2.5</C><D>1</D><A>8</A>", 7, "x", 2.5, true},
        {"<D>1</D><D>0</D><a>5</a><B>x</B>", 1, "x", 1.5, true},
        {"", 1, "b", 1.5, false},
    };
    // The defaults differ from the values in the elements, so a property that was not read is
    // noticed.
    auto makeList = [](TPropertyList &list) {
        list.Add(QStringLiteral("A"), pkInteger, 1);
        list.Add(QStringLiteral("B"), pkString, QStringLiteral("b"));
        list.Add(QStringLiteral("C"), pkLength, 1.5);
        list.Add(QStringLiteral("D"), pkBoolean, false);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Elements);
        const QString text = QStringLiteral("<Details>%1</Details>").arg(QString::fromLatin1(c.Elements));
        TPropertyList list;
        makeList(list);
        LoadXml(list, text);
        EXPECT_EQ(list.GetItem(0)->GetAsInteger(), c.A);
        EXPECT_EQ(list.GetItem(1)->GetAsString(), QString::fromLatin1(c.B));
        EXPECT_EQ(list.GetItem(2)->GetAsFloat(), c.C);
        EXPECT_EQ(list.GetItem(3)->GetAsBoolean(), c.D);

        // The second list is filled by letting each property search the same element for itself.
        // It serves as the reference: loading the list as a whole must end in the same stored
        // form.
        TPropertyList each;
        makeList(each);
        TGmXML doc;
        doc.SetText(text);
        for (int i = 0; i < each.Count(); ++i)
            each.GetItem(i)->LoadFromXml(doc.Nodes().FindByName(u"Details")->Children());
        EXPECT_EQ(XmlOf(list), XmlOf(each));
    }
}

// Lists of descriptions shared by a class sort by name whatever order they
// were added in, also after one of them was renamed.
TEST(PropertyModel, ListsOfSharedDescriptionsSortByTheirNames)
{
    const TPropertyInfoRef zeta = MakePropertyInfo(QStringLiteral("Zeta"), pkInteger, QStringLiteral("Zeta"));
    const TPropertyInfoRef alpha = MakePropertyInfo(QStringLiteral("alpha"), pkInteger, QStringLiteral("alpha"));
    const TPropertyInfoRef mid = MakePropertyInfo(QStringLiteral("Mid"), pkInteger, QStringLiteral("Mid"));
    // Builds a new list from the shared descriptions in the given order, sorts it and returns the
    // names. A rename applies to the second property and comes before the sort, so {zeta, alpha,
    // mid} has "alpha" renamed.
    auto sorted = [](const std::vector<TPropertyInfoRef> &infos, const QString &rename = {}) {
        TPropertyList list;
        for (const TPropertyInfoRef &info : infos)
            list.Add(info, 0);
        if (!rename.isEmpty())
            list.GetItem(1)->SetName(rename);
        list.SortByName();
        QStringList names;
        for (int i = 0; i < list.Count(); ++i)
            names << list.GetItem(i)->Name();
        return names;
    };
    const QStringList expected{"alpha", "Mid", "Zeta"};
    // The second round repeats the same sorts after a list had one of its names changed, so a sort
    // order remembered for these descriptions must not have been spoiled by that.
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(sorted({zeta, alpha, mid}), expected);
        EXPECT_EQ(sorted({mid, zeta, alpha}), expected);
        EXPECT_EQ(sorted({alpha, mid, zeta}), expected);
        EXPECT_EQ(sorted({zeta, alpha, mid}, QStringLiteral("Aardvark")), (QStringList{"Aardvark", "Mid", "Zeta"}));
        EXPECT_EQ(sorted({zeta, mid}), (QStringList{"Mid", "Zeta"}));
    }
    // Renaming a property must not reach the shared description, since other lists use it as well.
    EXPECT_EQ(zeta->Name, QStringLiteral("Zeta"));
    EXPECT_EQ(alpha->Name, QStringLiteral("alpha"));
}

// Events are each property's own: a copied event stays when the original is
// cleared, and an empty function sets none.
TEST(PropertyModel, EventsCopyAndClearOnTheirOwn)
{
    TPropertyList list;
    TProperty *a = list.Add(QStringLiteral("A"), pkInteger, 1);
    TProperty *b = list.Add(QStringLiteral("B"), pkInteger, 1);
    int calls = 0;
    a->OnChanged = [&](TProperty &, const QVariant &) { ++calls; };
    // The event is copied, not linked, so clearing the original on the next line leaves this one
    // in place.
    b->OnChanged = a->OnChanged;
    a->OnChanged = nullptr;
    EXPECT_FALSE(static_cast<bool>(a->OnChanged));
    // Only the second of these two writes has an event left to call, which makes the count 1.
    a->SetAsInteger(2);
    b->SetAsInteger(2);
    EXPECT_EQ(calls, 1);
    b->OnValidate = TProperty::TValidateEvent::TFunction();
    EXPECT_FALSE(static_cast<bool>(b->OnValidate));
    // With the empty validator the value is stored as it is, and no attempt is made to call it.
    b->SetAsInteger(3);
    EXPECT_EQ(b->GetAsInteger(), 3);
}

// Lists of one class copied from each other hold values of their own: a
// write to any of them, in any way a value is stored, reaches neither the
// list it was copied from nor the other copies, and a copy taken afterwards
// sees it.
TEST(PropertyModel, CopiedValuesStayEachListsOwnWhicheverIsWritten)
{
    const TPropertyInfoRef zeta = MakePropertyInfo(QStringLiteral("Zeta"), pkInteger, QStringLiteral("Zeta"));
    const TPropertyInfoRef text = MakePropertyInfo(QStringLiteral("Text"), pkString, QStringLiteral("Text"));
    const TPropertyInfoRef alpha = MakePropertyInfo(QStringLiteral("Alpha"), pkLength, QStringLiteral("Alpha"));
    // Sorting fixes the positions that the cases below rely on: 0 is Alpha, 1 is Text and 2 is
    // Zeta.
    auto make = [&](TPropertyList &list) {
        list.Add(zeta, 1);
        list.Add(text, QStringLiteral("first"));
        list.Add(alpha, 0.5);
        list.SortByName(); // Alpha, Text, Zeta
    };
    auto values = [](const TPropertyList &list) {
        QStringList shown;
        for (int i = 0; i < list.Count(); ++i)
            shown << list.GetItem(i)->Name() + u'=' + list.GetItem(i)->GetAsString();
        return shown;
    };
    const QStringList before{"Alpha=0.5", "Text=first", "Zeta=1"};
    // This Text has a description of its own instead of the shared one, so copying from it has to
    // go by name.
    TPropertyList other;
    other.Add(QStringLiteral("Text"), pkString, QStringLiteral("other"));
    // Write is applied to one list, and After is what that list alone must show. The other two
    // must still show the values from before.
    const struct
    {
        const char *How;
        std::function<void(TPropertyList &)> Write;
        QStringList After;
    } cases[] = {
        {"set", [](TPropertyList &l) { l.GetItem(2)->SetAsInteger(7); }, {"Alpha=0.5", "Text=first", "Zeta=7"}},
        {"read from a file",
         [](TPropertyList &l) { LoadXml(l, QStringLiteral("<Details><Text>read</Text></Details>")); },
         {"Alpha=0.5", "Text=read", "Zeta=1"}},
        {"copied from another list's property",
         [&other](TPropertyList &l) { l.GetItem(1)->CopyValue(*other.GetItem(0)); },
         {"Alpha=0.5", "Text=other", "Zeta=1"}},
        {"copied as values from a list of other names",
         [&other](TPropertyList &l) { l.CopyValues(other); }, {"Alpha=0.5", "Text=other", "Zeta=1"}},
        {"assigned from a property of the same list",
         [](TPropertyList &l) { l.GetItem(0)->Assign(*l.GetItem(1)); }, {"Text=first", "Text=first", "Zeta=1"}},
        {"a property added", [](TPropertyList &l) { l.Add(QStringLiteral("New"), pkInteger, 9); },
         {"Alpha=0.5", "Text=first", "Zeta=1", "New=9"}},
        {"assigned a whole other list", [&other](TPropertyList &l) { l.Assign(other); }, {"Text=other"}},
        {"cleared", [](TPropertyList &l) { l.Clear(); }, {}},
    };
    // Every kind of write is tried on the source, on its copy and on the copy of the copy, because
    // values shared between them could leak in either direction.
    for (const auto &c : cases)
        for (int writer = 0; writer < 3; ++writer) {
            SCOPED_TRACE(std::string(c.How) + ", list " + std::to_string(writer));
            // The first list, a copy of it and a copy of the copy.
            TPropertyList lists[3];
            for (TPropertyList &l : lists)
                make(l);
            // Writing the same text still marks the list as modified, so the flag is reset before
            // the copies are made and checked.
            lists[0].GetItem(1)->SetAsString(QStringLiteral("first"));
            lists[0].Modified = false;
            lists[1].CopyValues(lists[0]);
            lists[2].CopyValues(lists[1]);
            for (const TPropertyList &l : lists) {
                EXPECT_EQ(values(l), before);
                EXPECT_FALSE(l.Modified);
            }
            c.Write(lists[writer]);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(values(lists[i]), i == writer ? c.After : before) << i;
            // A copy taken now has what was written.
            auto names = [](const QStringList &shown) {
                QStringList out;
                for (const QString &s : shown)
                    out << s.section(u'=', 0, 0);
                return out;
            };
            // Values are copied by name, so the comparison only makes sense where the write kept
            // all names. Cases that add, replace or clear properties are left out, and so is
            // copying list 0 to itself.
            if (writer != 0 && names(c.After) == names(before)) {
                lists[0].CopyValues(lists[writer]);
                EXPECT_EQ(values(lists[0]), c.After);
                // The list just copied from is written once more. The values taken from it a
                // moment ago must not follow.
                lists[writer].GetItem(2)->SetAsInteger(11);
                EXPECT_EQ(values(lists[0]), c.After);
            }
        }
}

// A decoded picture is copied with its value: each list has a picture of its
// own, and a new value of the copy's leaves the source's as it was.
TEST(PropertyModel, CopiedPicturesAreEachListsOwn)
{
    const TPropertyInfoRef picture = MakePropertyInfo(QStringLiteral("Picture"), pkGraphic, QStringLiteral("Picture"));
    TPropertyList source;
    TPropertyList copy;
    source.Add(picture, QString::fromLatin1(SmallBitmapText()))->DecodeGraphic();
    // The copy starts without a picture, so both its decoded state and its picture must come from
    // CopyValues.
    copy.Add(picture, QString());
    copy.CopyValues(source);
    TProperty &p = *copy.GetItem(0);
    EXPECT_TRUE(p.GraphicDecoded());
    ASSERT_NE(p.Graphic(), nullptr);
    EXPECT_NE(p.Graphic(), source.GetItem(0)->Graphic());
    EXPECT_EQ(p.Graphic()->GetWidth(), 3);
    // Emptying the copy's value drops only its own picture. The source keeps both the decoded
    // picture and the text it came from.
    p.SetAsString(QString());
    EXPECT_EQ(source.GetItem(0)->Graphic()->GetWidth(), 3);
    EXPECT_EQ(source.GetItem(0)->GetAsString(), QString::fromLatin1(SmallBitmapText()));
}
