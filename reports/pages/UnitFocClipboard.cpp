/*
 * Puts page XML on the system clipboard and reads it back, as length-prefixed blocks under a named
 * format. SetStream and GetStream each open the shared object for themselves; a caller that wants
 * several formats together wraps its puts in an outer Open and Close. Copy and paste of pages are
 * thin layers over these two.
 */
#include "reports/pages/UnitFocClipboard.h"

#include "core/xml/GmXml.h"
#include "core/text/UnitPerformance.h"
#include "reports/pages/UnitPage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtEndian>

namespace FocClipboardImpl {

QClipboard *SystemClipboard()
{
    // The clipboard belongs to the GUI application object, so without one the answer is null.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}

} // namespace FocClipboardImpl

TfocClipboard &FocClipboard()
{
    static TfocClipboard clipboard;
    return clipboard;
}

void TfocClipboard::Open()
{
    // Only the outermost opening checks for a clipboard and starts afresh. When it raises, the
    // count is still 0 and no Close is due.
    if (FOpenCount == 0) {
        if (!FocClipboardImpl::SystemClipboard())
            throw Exception(LoadResStringCached(SCannotOpenClipboard));
        FEmptied = false;
        FPending.clear();
    }
    ++FOpenCount;
}

void TfocClipboard::Close()
{
    // An extra Close does nothing. Dropping the pending blocks leaves the clipboard's own content
    // in place.
    if (FOpenCount > 0 && --FOpenCount == 0)
        FPending.clear();
}

void TfocClipboard::Clear()
{
    Open();
    if (QClipboard *clipboard = FocClipboardImpl::SystemClipboard())
        clipboard->clear();
    FPending.clear();
    Close();
}

void TfocClipboard::Adding()
{
    // Has to run before the new block goes into FPending, because Clear empties that too.
    if (FOpenCount > 0 && !FEmptied) {
        Clear();
        FEmptied = true;
    }
}

void TfocClipboard::SetStream(const QByteArray &data, const QString &format)
{
    Open();
    struct TCloser
    {
        TfocClipboard &C;
        ~TCloser() { C.Close(); }
    } closer{*this};
    QByteArray block(4, '\0');
    // Three bytes of data become 03 00 00 00 and then the data.
    qToLittleEndian<qint32>(static_cast<qint32>(data.size()), block.data());
    block += data;
    Adding();
    FPending.insert(format, block);
    // The clipboard takes a whole new set of formats at a time: what this
    // opening put so far, and this block.
    auto mime = std::make_unique<QMimeData>();
    for (auto it = FPending.cbegin(); it != FPending.cend(); ++it)
        mime->setData(it.key(), it.value());
    // The clipboard takes ownership of the object.
    FocClipboardImpl::SystemClipboard()->setMimeData(mime.release());
}

QByteArray TfocClipboard::GetStream(const QString &format)
{
    Open();
    struct TCloser
    {
        TfocClipboard &C;
        ~TCloser() { C.Close(); }
    } closer{*this};
    const QMimeData *mime = FocClipboardImpl::SystemClipboard()->mimeData();
    if (!mime || !mime->hasFormat(format))
        return {};
    const QByteArray block = mime->data(format);
    if (block.size() < 4)
        return {};
    const qint32 n = qFromLittleEndian<qint32>(block.constData());
    if (n <= 0)
        return {};
    // A block of 10 bytes that claims 20 yields the 6 that are there.
    return block.mid(4, std::min<qsizetype>(n, block.size() - 4));
}

bool TfocClipboard::HasFormat(const QString &format) const
{
    // Opens nothing, so without a GUI application it answers false and does not raise.
    const QClipboard *clipboard = FocClipboardImpl::SystemClipboard();
    const QMimeData *mime = clipboard ? clipboard->mimeData() : nullptr;
    return mime && mime->hasFormat(format);
}

void CopyPageToClipboard(const TPage &page, bool selectedOnly)
{
    TGmXML doc;
    page.SaveToXml(doc.Nodes(), selectedOnly);
    FocClipboard().SetStream(doc.SaveToBytes(), QString::fromLatin1(ReportItemMimeType));
}

bool CanPasteReportItems() { return FocClipboard().HasFormat(QString::fromLatin1(ReportItemMimeType)); }

bool PastePageFromClipboard(TPage &page, bool clearFirst, bool selectNew)
{
    const QByteArray data = FocClipboard().GetStream(QString::fromLatin1(ReportItemMimeType));
    // Covers a missing format, a short block and a length of 0; the page is then left untouched,
    // even with clearFirst.
    if (data.isEmpty())
        return false;
    TGmXML doc;
    doc.LoadFromBytes(data);
    page.LoadFromXml(doc.Nodes(), clearFirst, selectNew);
    return true;
}
