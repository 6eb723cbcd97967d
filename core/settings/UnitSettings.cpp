/*
 * Keeps a list of named values in memory and mirrors it to an XML file with one element per name
 * under a "Settings" root. Each item reports a new value to its owner, which with AutoSave on
 * rewrites the whole file. Loading fills the store under a flag that mutes those writes, and the
 * typed getters convert the texts it brings in on demand. A file that failed to load is remembered
 * by its absolute path, and SaveToFile consults that memory before it writes.
 */
#include "core/settings/UnitSettings.h"
#include "core/UnitLogCore.h"

#include "core/xml/GmXml.h"
#include "core/files/UnitDamagedFile.h"
#include "core/text/UnitNumberText.h"
#include "core/text/UnitPerformance.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <limits>

namespace SettingsImpl {

// The destructor resets the flag even when LoadFromFile raises; left set, it would make SaveToFile
// return without writing from then on.
struct TLoadingScope
{
    explicit TLoadingScope(bool &flag) : Flag(flag) { Flag = true; }
    ~TLoadingScope() { Flag = false; }
    bool &Flag;
};

// Names already read while filling a store from a file: GetSetting looks a
// name up from the front, which made a file of n entries cost n * n.
class TReadNames
{
public:
    explicit TReadNames(qsizetype expected) { FSeen.reserve(expected); }

    // A name not read before is new to the store: it is appended without a
    // search. A repeated one goes through GetSetting as it always did.
    TSettingsItem *Setting(TSettings &store, const QString &name)
    {
        // Folded, because names match in any case: "Unit=1" followed by "unit=2" leaves one item,
        // still named "Unit", holding 2.
        const QString key = name.toCaseFolded();
        if (FSeen.contains(key))
            return store.GetSetting(name);
        FSeen.insert(key);
        TSettingsItem *item = store.Add();
        item->Name = name;
        return item;
    }

private:
    QSet<QString> FSeen;
};

} // namespace SettingsImpl

QString TSettingsItem::GetAsString() const
{
    if (const auto *s = std::get_if<QString>(&FValue))
        return *s;
    if (const auto *i = std::get_if<std::int32_t>(&FValue))
        return QString::number(*i);
    if (const auto *b = std::get_if<bool>(&FValue))
        return *b ? QStringLiteral("True") : QStringLiteral("False");
    return {};
}

std::int32_t TSettingsItem::GetAsInteger() const
{
    if (const auto *i = std::get_if<std::int32_t>(&FValue))
        return *i;
    if (const auto *b = std::get_if<bool>(&FValue))
        return *b ? 1 : 0;
    if (const auto *s = std::get_if<QString>(&FValue)) {
        qint64 v = 0;
        // Parsed in 64 bits and then range-checked: "2147483648" fits a qint64 but not 32 bits, so
        // it gives 0 and not a wrapped negative number.
        if (TryParseXmlInteger(*s, v) && v >= std::numeric_limits<std::int32_t>::min() &&
            v <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(v);
    }
    return 0;
}

double TSettingsItem::GetAsFloat() const
{
    // Goes through the text form because the value type has no floating-point alternative;
    // SetAsFloat stores a text for the same reason.
    double v = 0;
    return TryParseXmlFloat(GetAsString(), v) ? v : 0.0;
}

bool TSettingsItem::GetAsBoolean() const
{
    if (const auto *b = std::get_if<bool>(&FValue))
        return *b;
    if (const auto *i = std::get_if<std::int32_t>(&FValue))
        return *i != 0;
    if (const auto *s = std::get_if<QString>(&FValue)) {
        const QString t = s->trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        double v = 0;
        return TryParseXmlFloat(t, v) && v != 0;
    }
    return false;
}

void TSettingsItem::SetAsFloat(double value)
{
    SetValue(FloatToXmlText(value));
}

void TSettingsItem::SetValue(const TSettingsValue &value)
{
    FValue = value;
    if (Owner)
        Owner->ValueChanged();
}

void TSettingsItem::Assign(const TSettingsItem &source)
{
    // The name goes first because SetValue may write the file, which must already carry the new
    // name.
    Name = source.Name;
    SetValue(source.FValue);
}

void TSettings::ValueChanged()
{
    if (!AutoSave)
        return;
    // Somebody changed a setting: from now on the store is what the user
    // has, and the damaged file (kept aside) may be replaced.
    FHeldFile.clear();
    SaveToFile(FileName);
}

// Leaves FHeldFile alone, unlike ValueChanged: looking up a missing name is no change of a value,
// so the save that follows still skips a damaged file that was kept.
void TSettings::Changed()
{
    if (AutoSave)
        SaveToFile(FileName);
}

TSettingsItem *TSettings::GetSetting(const QString &name)
{
    const int index = IndexOf(name);
    if (index >= 0) {
        // Moves the hit to the front and shifts those before it back by one: looking up c in a, b,
        // c gives c, a, b. Indexes taken earlier may no longer fit, but item pointers still hold,
        // as only the unique_ptrs move.
        std::rotate(FItems.begin(), FItems.begin() + index, FItems.begin() + index + 1);
        return FItems.front().get();
    }
    TSettingsItem *item = Add();
    item->Name = name;
    Changed();
    return item;
}

int TSettings::IndexOf(const QString &name) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<std::size_t>(i)]->Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TSettingsItem *TSettings::AddValue(const QString &name, const TSettingsValue &value)
{
    TSettingsItem *item = Add();
    item->Name = name;
    item->SetValue(value);
    return item;
}

TSettingsItem *TSettings::Add()
{
    FItems.push_back(std::make_unique<TSettingsItem>(this));
    return FItems.back().get();
}

void TSettings::Open(const QString &fileName)
{
    // Set before loading, so the name stands even when LoadFromFile raises and later automatic
    // saves know their target.
    FileName = fileName;
    if (QFileInfo::exists(fileName))
        LoadFromFile(fileName);
    else
        SaveToFile(fileName);
}

void TSettings::LoadFromFile(const QString &fileName)
{
    SettingsImpl::TLoadingScope loading(FLoading);
    Clear();
    FProtectedFile.clear();
    FHeldFile.clear();
    if (!QFileInfo::exists(fileName))
        return;
    TGmXML doc;
    QString problem;
    bool damaged = false;
    try {
        doc.LoadFromFile(fileName);
        if (doc.Nodes().FindByName(u"Settings")->IsMissing()) {
            problem = LoadResStringCached(SSettingsRootMissing);
            damaged = true;
        }
    } catch (const EGmXmlError &e) {
        qCWarning(lcCore) << "Settings file damaged:" << fileName << e.Message();
        problem = e.Message();
        damaged = true;
    } catch (const Exception &e) {
        qCWarning(lcCore) << "Settings file not read:" << fileName << e.Message();
        problem = e.Message();
    }
    // The store is filled only after the whole document has parsed, so a failed read leaves it
    // empty.
    if (problem.isEmpty()) {
        const TGmXmlNode *root = doc.Nodes().FindByName(u"Settings");
        SettingsImpl::TReadNames names(root->Children().Count());
        for (const TGmXmlNode *child : root->Children())
            names.Setting(*this, child->Name())->SetAsString(child->GetAsString());
        return;
    }
    // Nothing of a file that was not read whole: a part of it, saved back,
    // would lose the rest.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    // A damaged file becomes the held file only once a copy exists, and the next value change
    // under AutoSave releases it. Without a copy it ends up protected, which a value change does
    // not lift.
    if (damaged) {
        const QString copy = KeepDamagedFile(fileName);
        if (!copy.isEmpty()) {
            FHeldFile = path;
            throw ESettingsFileError(
                LoadResStringCached(SSettingsFileDamaged).arg(fileName, problem, QFileInfo(copy).fileName()));
        }
    }
    // Not even a copy could be made: this file must not be replaced.
    FProtectedFile = path;
    throw ESettingsFileError(LoadResStringCached(SSettingsFileUnreadable).arg(fileName, problem));
}

void TSettings::SaveToFile(const QString &fileName, bool userConfirmed)
{
    if (FLoading)
        return;
    const QString path = QFileInfo(fileName).absoluteFilePath();
    // A save to any other path passes both tests. For a marked file an unconfirmed save returns
    // silently, while a confirmed one drops the mark and goes on to write.
    for (QString *kept : {&FProtectedFile, &FHeldFile}) {
        if (kept->isEmpty() || *kept != path)
            continue;
        if (!userConfirmed)
            return;
        kept->clear();
    }
    TGmXML doc;
    doc.SetIncludeHeader(true);
    TGmXmlNode *root = doc.Nodes().AddElement(u"Settings");
    for (const auto &item : FItems)
        root->Children().AddElement(item->Name)->SetAsString(item->GetAsString());
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    doc.SaveToFile(fileName);
}

void TSettings::LoadFromStrings(const QStringList &lines)
{
    Clear();
    SettingsImpl::TReadNames names(lines.size());
    for (const QString &line : lines) {
        // Split at the first '=' only: "Path=a=b" gives the name "Path" and the value "a=b". A
        // line without '=' is a name with an empty text.
        const qsizetype eq = line.indexOf(u'=');
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        names.Setting(*this, name)->SetAsString(value);
    }
}

void TSettings::SaveToStrings(QStringList &lines) const
{
    for (const auto &item : FItems)
        lines.append(item->Name + u'=' + item->GetAsString());
}

void TSettings::Assign(const TSettings &source)
{
    // Clear would empty the source too if both were the same store.
    if (&source == this)
        return;
    Clear();
    const bool autoSave = AutoSave;
    // With AutoSave on, each copied item would rewrite the file with a half-filled store. Switched
    // off here, the copy ends in a single write through the final ValueChanged.
    AutoSave = false;
    try {
        for (const auto &item : source.FItems)
            Add()->Assign(*item);
    } catch (...) {
        AutoSave = autoSave;
        throw;
    }
    AutoSave = autoSave;
    ValueChanged();
}
