// Arbitrary bytes as a batch file: a multi-batch file (".tsd") and the first
// element as a single batch (".tsb"). Every outcome is whole batches or an
// Exception, and a failed load leaves a loaded list as it was. What loads is
// saved, and the saved bytes load again and save to the same bytes: nothing
// the loader accepts is lost or changed on the next save.
#include "core/xml/GmXml.h"
#include "core/xml/GmXmlWriter.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "tests/fuzz/FuzzFiles.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace FuzzBatchXml {

QByteArray Saved(const TBatchList &list)
{
    TGmXmlWriter writer("ISO-8859-1");
    list.WriteXml(writer, false);
    return writer.Bytes();
}

QByteArray Saved(const TBatchItem &batch)
{
    TGmXmlWriter writer("ISO-8859-1");
    batch.WriteXml(writer, true);
    return writer.Bytes();
}

void Load(TBatchList &list, QByteArrayView bytes)
{
    TGmXML doc;
    doc.LoadFromBytes(bytes);
    list.ReadXml(doc.Nodes());
}

// As TBatchItem::LoadFromFile reads a file's bytes.
void Load(TBatchItem &batch, QByteArrayView bytes)
{
    TGmXML doc;
    doc.LoadFromBytes(bytes);
    const TGmXmlNode *top = doc.Nodes().FirstNode();
    if (!top)
        throw Exception(QStringLiteral("no element"));
    batch.ReadXml(*top);
}

template <typename T>
void CheckSavedLoadsBack(const T &loaded)
{
    const QByteArray once = Saved(loaded);
    T back;
    try {
        Load(back, once);
    } catch (const Exception &) {
        FUZZ_CHECK(false); // a file the program wrote itself must load
    }
    FUZZ_CHECK(Saved(back) == once);
}

} // namespace FuzzBatchXml

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace FuzzBatchXml;
    const QByteArrayView bytes(data, qsizetype(size));

    TBatchList list;
    list.Add()->Description = QStringLiteral("before");
    bool loaded = false;
    try {
        Load(list, bytes);
        loaded = true;
    } catch (const Exception &) {
        FUZZ_CHECK(list.Count() == 1 && list[0]->Description == QStringLiteral("before"));
    }
    if (loaded) {
        for (int i = 0; i < list.Count(); ++i)
            list[i]->CalculateStatistics();
        CheckSavedLoadsBack(list);
    }

    TBatchItem batch;
    batch.Description = QStringLiteral("before");
    try {
        Load(batch, bytes);
        loaded = true;
    } catch (const Exception &) {
        FUZZ_CHECK(batch.Description == QStringLiteral("before") && batch.Rows == 0);
        loaded = false;
    }
    if (loaded)
        CheckSavedLoadsBack(batch);
    return 0;
}
