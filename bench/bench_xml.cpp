// The XML document on a batch-sized file: 10 000 readings under one batch.
// BM_XmlStreamReaderParse is the yardstick: a bare pass of Qt's stream
// reader over the same bytes, building nothing.
#include "core/xml/GmXml.h"
#include "platform/UnitCodePage.h"

#include <benchmark/benchmark.h>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace BenchXml {

// Builds one batch document in memory and times writing it, reading it back, and going through it
// from a file as a caller would. BuildBatch feeds the writing cases directly, and BatchBytes turns
// the same document into the bytes that BM_XmlRead and BM_XmlStreamReaderParse both take, so their
// times can be compared. Work done before a timing loop does not count.
constexpr int Readings = 10000;

void BuildBatch(TGmXML &doc)
{
    doc.SetEncoding(QStringLiteral("ISO-8859-1"));
    TGmXmlNode *batches = doc.Nodes().AddElement(u"Batches");
    // The attribute is part of the text given to AddElement, while BM_XmlLoadFileAndRead looks the
    // element up as plain Batch.
    TGmXmlNode *batch = batches->Children().AddElement(u"Batch id=\"1\"");
    TGmXmlNodeList &fields = batch->Children();
    // The micro sign lies outside ASCII but within ISO-8859-1, and & and < must be escaped in XML,
    // so encoding and escaping are both exercised.
    fields.AddElement(u"Name")->SetAsString(u"Site A \u00b5m north & <east>");
    fields.AddElement(u"Created")->SetAsFloat(45657.4375);
    fields.AddElement(u"Units")->SetAsInteger(3);
    fields.AddElement(u"Nominal")->SetAsFloat(125.5);
    TGmXmlNodeList &rows = fields.AddElement(u"Readings")->Children();
    for (int i = 0; i < Readings; ++i) {
        TGmXmlNodeList &row = rows.AddElement(u"Reading")->Children();
        row.AddElement(u"Value")->SetAsFloat(100 + (i % 997) * 0.137);
        // Steps by one second in units of a day: reading 3600 lies 1/24 above the start, at about
        // 45657.4792.
        row.AddElement(u"Time")->SetAsFloat(45657.4375 + i / 86400.0);
        row.AddElement(u"Kind")->SetAsInteger(i % 3);
        row.AddElement(u"Probe")->SetAsString(u"P1");
    }
}

QByteArray BatchBytes()
{
    TGmXML doc;
    BuildBatch(doc);
    return doc.SaveToBytes();
}

// Building is inside the loop here and outside it in BM_XmlWrite, so the difference between the
// two is the cost of building the tree.
void BM_XmlBuildAndWrite(benchmark::State &state)
{
    qsizetype size = 0;
    for (auto _ : state) {
        TGmXML doc;
        BuildBatch(doc);
        const QByteArray bytes = doc.SaveToBytes();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_XmlBuildAndWrite)->Unit(benchmark::kMillisecond);

void BM_XmlWrite(benchmark::State &state)
{
    TGmXML doc;
    BuildBatch(doc);
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = doc.SaveToBytes();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_XmlWrite)->Unit(benchmark::kMillisecond);

void BM_XmlRead(benchmark::State &state)
{
    const QByteArray bytes = BatchBytes();
    for (auto _ : state) {
        TGmXML doc;
        doc.LoadFromBytes(bytes);
        benchmark::DoNotOptimize(doc.Nodes().FirstNode());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_XmlRead)->Unit(benchmark::kMillisecond);

// Reading as a caller does: the file, the document, every field looked up.
void BM_XmlLoadFileAndRead(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("batch.tsb"));
    {
        TGmXML doc;
        BuildBatch(doc);
        doc.SaveToFile(path);
    }
    const qint64 size = QFileInfo(path).size();
    for (auto _ : state) {
        TGmXML doc;
        doc.LoadFromFile(path);
        const TGmXmlNode *batch = doc.Nodes().FindByName(u"Batches")->Children().FindByName(u"Batch");
        double sum = 0;
        for (const TGmXmlNode *row : batch->Children().FindByName(u"Readings")->Children())
            sum += row->Children().FindByName(u"Value")->GetAsFloat();
        // Without a use of the sum, the compiler could drop work that led to it.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_XmlLoadFileAndRead)->Unit(benchmark::kMillisecond);

void BM_XmlStreamReaderParse(benchmark::State &state)
{
    const QByteArray bytes = BatchBytes();
    for (auto _ : state) {
        QXmlStreamReader reader(bytes);
        int elements = 0;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement)
                ++elements;
        // atEnd() is also true after a parse error, so broken input ends the loop early; without
        // this check a short pass would count as a fast one.
        if (reader.hasError())
            state.SkipWithError(reader.errorString().toUtf8().constData());
        benchmark::DoNotOptimize(elements);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_XmlStreamReaderParse)->Unit(benchmark::kMillisecond);

} // namespace BenchXml

BENCHMARK_MAIN();
