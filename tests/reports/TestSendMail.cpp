// Mail through the desktop's composer: a stand-in "xdg-email" first on PATH
// records the argument list it was started with and a copy of every file
// it was asked to attach, so the message is checked as the composer gets
// it (the PDF read back by pdfinfo), and the private attachment folder is
// watched until it is gone.
#include "ReportHostTestSupport.h"
#include "ReportTestSupport.h"
#include "tests/common/TestEnvGuard.h"

#include "core/text/UnitCommaText.h"
#include "core/settings/UnitUtilsLanguage.h"
#include "platform/UnitShellExecute.h"
#include "reports/UnitFormViewReport.h"
#include "reports/UnitSendMail.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace SendMailTest {

using namespace ReportTest;

// The stand-in composer: argument list NUL-separated in "args", each
// attachment copied to "attachment<n>" with its folder's mode in "mode<n>".
class TStandInMail
{
public:
    explicit TStandInMail(int exitCode = 0)
        : FPath("PATH", (FDir.path() + QStringLiteral("/bin:") + qEnvironmentVariable("PATH")).toLocal8Bit()),
          FRecord("TESSALY_TEST_MAIL_RECORD", Record().toLocal8Bit()),
          FExit("TESSALY_TEST_MAIL_EXIT", QByteArray::number(exitCode))
    {
        QDir().mkpath(FDir.path() + QStringLiteral("/bin"));
        QDir().mkpath(Record());
        const QString script = FDir.path() + QStringLiteral("/bin/xdg-email");
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Arguments end in NUL because a body may hold line breaks. prev keeps the argument
        // before, so a path is copied only when it follows --attach: "--attach /t/a.pdf --attach
        // /t/b.jpg" gives attachment1, mode1, attachment2 and mode2. The copy has to be made
        // during the run, since the folder may be deleted once the script has ended.
        f.write("#!/bin/sh\n"
                "rec=\"$TESSALY_TEST_MAIL_RECORD\"\n"
                ": > \"$rec/args\"\n"
                "n=0; prev=\n"
                "for a in \"$@\"; do\n"
                "  printf '%s\\0' \"$a\" >> \"$rec/args\"\n"
                "  if [ \"$prev\" = --attach ]; then\n"
                "    n=$((n+1)); cp \"$a\" \"$rec/attachment$n\"; stat -c %a \"$(dirname \"$a\")\" > \"$rec/mode$n\"\n"
                "  fi\n"
                "  prev=\"$a\"\n"
                "done\n"
                "exit \"$TESSALY_TEST_MAIL_EXIT\"\n");
        // Closing writes the buffered text out and lets the script be started: Linux refuses to
        // run a file that is still open for writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString Record() const { return FDir.path() + QStringLiteral("/record"); }
    QStringList Arguments() const
    {
        QStringList args = QString::fromUtf8(ReadBytes(Record() + QStringLiteral("/args"))).split(QChar(0));
        // Each argument ends in NUL, so splitting two of them yields three pieces, the last one
        // empty. Just one piece is dropped, so an empty last argument still counts.
        if (!args.isEmpty() && args.last().isEmpty())
            args.removeLast();
        return args;
    }
    // Collects the argument after each occurrence of the option, in order. An option that stands
    // last has no value and adds nothing. Only the text is compared, so a value equal to the
    // option's name is taken for the option too.
    QStringList ValuesOf(const QString &option) const
    {
        const QStringList args = Arguments();
        QStringList values;
        for (int i = 0; i + 1 < args.size(); ++i)
            if (args.at(i) == option)
                values << args.at(i + 1);
        return values;
    }
    QString Attachment(int n) const { return Record() + QStringLiteral("/attachment%1").arg(n); }
    QString Mode(int n) const { return QString::fromUtf8(ReadBytes(Record() + QStringLiteral("/mode%1").arg(n))).trimmed(); }

private:
    // Has to stay the first member: members are built in the order declared, and the guards below
    // are given paths inside this folder.
    QTemporaryDir FDir;
    TEnvGuard FPath;
    TEnvGuard FRecord;
    TEnvGuard FExit;
};

// Waits for both the flag set by the callback and the end of Running(), so that a test does not
// destroy the mail in the middle of its work. done is a reference because it changes during the
// wait.
bool WaitForMail(TMAPIMail &mail, bool &done)
{
    return ProcessEventsUntil([&] { return done && !mail.Running(); });
}

TEST(SendMail, ErrorTextsOfTheResultCodes)
{
    EXPECT_EQ(MapiErrorText(1), QStringLiteral("User cancelled request"));
    EXPECT_EQ(MapiErrorText(18), QStringLiteral("Text too large."));
    EXPECT_EQ(MapiErrorText(26), QStringLiteral("Not supported"));
    EXPECT_EQ(MapiErrorText(7), QStringLiteral("Unknown Error Code: 7"));
    EXPECT_EQ(MapiErrorText(40), QStringLiteral("Unknown Error Code: 40"));
}

TEST(SendMail, RecipientsAttachmentsAndTextsReachTheComposerAsArguments)
{
    TStandInMail composer;
    QTemporaryDir files;
    const QString a = files.path() + QStringLiteral("/a.pdf");
    const QString b = files.path() + QStringLiteral("/b.jpg");
    WriteBytes(a, "first");
    WriteBytes(b, "second");
    TMAPIMail mail;
    // Starts like an option and is full of shell syntax: it comes back unchanged only if it
    // travels as one argument that no shell reads.
    mail.Subject = QStringLiteral("-s; rm -rf ~ `x` $(y)");
    mail.Body = QStringLiteral("Line 1\nLine 2 \"quoted\"");
    // The prefix with its colon picks the option: "cc:someone" goes out as --cc someone and
    // "Bcc:x" as --bcc x. "ccx" has no colon and stays a plain address.
    mail.Recipients = {QStringLiteral("cc:someone"), QStringLiteral("Bcc:x"), QStringLiteral("ccx"),
                       QStringLiteral("-help"), QStringLiteral("main@example.org")};
    mail.Attachments = {a, b};
    mail.AttachmentNames = {QStringLiteral("Shown Name.pdf")};
    bool done = false;
    mail.OnDone = [&](TMAPIMail &) { done = true; };
    ASSERT_TRUE(mail.Send());
    ASSERT_TRUE(WaitForMail(mail, done));
    EXPECT_EQ(mail.LastResult, 0);
    EXPECT_EQ(composer.ValuesOf(QStringLiteral("--subject")), QStringList{mail.Subject});
    EXPECT_EQ(composer.ValuesOf(QStringLiteral("--body")), QStringList{mail.Body});
    EXPECT_EQ(composer.ValuesOf(QStringLiteral("--cc")), QStringList{QStringLiteral("someone")});
    EXPECT_EQ(composer.ValuesOf(QStringLiteral("--bcc")), QStringList{QStringLiteral("x")});
    const QStringList args = composer.Arguments();
    EXPECT_FALSE(args.contains(QStringLiteral("-help"))) << "an address that reads as an option is left out";
    // Plain addresses close the argument list, in the order given and without an option of their
    // own.
    EXPECT_EQ(args.mid(args.size() - 2), (QStringList{QStringLiteral("ccx"), QStringLiteral("main@example.org")}));
    const QStringList attached = composer.ValuesOf(QStringLiteral("--attach"));
    ASSERT_EQ(attached.size(), 2);
    // The first under the name given, the second under its own.
    EXPECT_EQ(QFileInfo(attached[0]).fileName(), QStringLiteral("Shown Name.pdf"));
    EXPECT_EQ(ReadBytes(composer.Attachment(1)), QByteArray("first"));
    EXPECT_EQ(attached[1], b);
    EXPECT_EQ(ReadBytes(composer.Attachment(2)), QByteArray("second"));
}

TEST(SendMail, WithoutAComposerTheSendFailsAndItsFolderGoesAtOnce)
{
    TEnvGuard path("PATH", QByteArray("/nonexistent"));
    TMAPIMail mail;
    auto folder = std::make_unique<TMailAttachmentFolder>();
    // Kept now, because folder is empty after the move below. The file name is joined on without a
    // slash, so Path() has to end in one.
    const QString where = folder->Path();
    WriteBytes(where + QStringLiteral("Tessaly Report.pdf"), "x");
    mail.Attachments << where + QStringLiteral("Tessaly Report.pdf");
    mail.TakeAttachmentFolder(std::move(folder));
    bool done = false;
    mail.OnDone = [&](TMAPIMail &) { done = true; };
    // No events are handled between Send and the checks, so the failure, the OnDone call and the
    // removal of the folder must all happen before Send returns. OnDone therefore has to be set
    // beforehand.
    EXPECT_FALSE(mail.Send());
    EXPECT_TRUE(done);
    EXPECT_NE(mail.LastResult, 0);
    EXPECT_FALSE(QFileInfo::exists(where));
}

// ---- From the preview -----------------------------------------------------------

void MakeReport(TTestReportHost &host, int pages)
{
    // Builds a one-page report whose flow item asks for the given number of pages, which lets a
    // test choose the page count. The file must be written before LoadBarReports is called, and
    // the setting that selects it has the language code in its name.
    TReport report;
    TPage *page = report.AddPage();
    page->Property(QStringLiteral("PageType")).SetAsInteger(1);
    page->Property(QStringLiteral("PaperSize")).SetAsInteger(4);
    page->Property(QStringLiteral("PageOrientation")).SetAsInteger(1);
    TPageItem *flow = CreatePageItem(QStringLiteral("TPageItemTestFlow"), *page);
    flow->Property(QStringLiteral("PagesNeeded")).SetAsInteger(pages);
    report.SaveToFile(host.BarReportsFolder() + QStringLiteral("Flow.tsr"));
    host.LoadBarReports();
    Settings().GetSetting(QStringLiteral("SelectedStandardReports") + GetLanguageCode())->SetAsString(
        QStringLiteral("Flow"));
}

struct TPreviewForMail
{
    explicit TPreviewForMail(TTestReportHost &host, int pages, int format, int batches = 2)
    {
        // Preview is a member and already built when this body starts, so it cannot have met this
        // report or mail format while it was being built. LoadReportChoices has to come after
        // both.
        MakeReport(host, pages);
        Settings().GetSetting(QStringLiteral("EmailReportFormat"))->SetAsInteger(format);
        Preview.resize(800, 600);
        Preview.show();
        FillBatch(*Preview.BatchFile().Batches->Add(), QStringLiteral("North wall"), 5, 100, 1);
        // Any count above one adds just this second batch, so 3 would still give two.
        if (batches > 1)
            FillBatch(*Preview.BatchFile().Batches->Add(), QStringLiteral("South wall"), 5, 100, 1);
        Preview.LoadReportChoices();
        Preview.FinishLayout();
        Preview.SetMailAvailable(true);
        Preview.UpdateActions();
    }
    TFormViewReport Preview;
};

TEST(SendMail, TheReportGoesAsOnePdfFromAPrivateFolderRemovedAtExit)
{
    THostGuard host;
    TStandInMail composer;
    TPreviewForMail f(*host, 2, 0);
    ASSERT_TRUE(f.Preview.ActionEmail->isEnabled());
    f.Preview.ActionEmail->trigger();
    ASSERT_TRUE(ProcessEventsUntil([&] { return f.Preview.MailsPending() == 0; }));
    EXPECT_TRUE(host->Messages.isEmpty()) << host->Messages.join(u'\n').toStdString();
    EXPECT_EQ(composer.ValuesOf(QStringLiteral("--subject")), QStringList{QStringLiteral("Tessaly Report")});
    EXPECT_EQ(composer.ValuesOf(QStringLiteral("--body")),
              QStringList{QStringLiteral("Please find attached a report on the following batches:\n\n%1\n%2")
                              .arg(f.Preview.BatchFile().Batches->GetItem(0)->GetTitle(),
                                   f.Preview.BatchFile().Batches->GetItem(1)->GetTitle())});
    const QStringList attached = composer.ValuesOf(QStringLiteral("--attach"));
    ASSERT_EQ(attached.size(), 1);
    EXPECT_EQ(QFileInfo(attached[0]).fileName(), QStringLiteral("Tessaly Report.pdf"));
    EXPECT_EQ(composer.Mode(1), QStringLiteral("700"));
    QByteArray info;
    // Two batches of two pages make the four expected; the \b keeps 40 or 41 from matching.
    ASSERT_TRUE(RunProgram(QStringLiteral("pdfinfo"), {composer.Attachment(1)}, info, 30000));
    EXPECT_TRUE(QString::fromUtf8(info).contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\b"))))
        << info.toStdString();
    // The composer may read the file when the user sends: it stays until exit.
    const QString folder = QFileInfo(attached[0]).absolutePath();
    EXPECT_TRUE(QFileInfo::exists(folder));
    RemoveKeptMailAttachments();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(SendMail, AFailedHandOverRemovesTheAttachmentsAtOnce)
{
    THostGuard host;
    TStandInMail composer(3); // no mail program
    TPreviewForMail f(*host, 1, 0);
    f.Preview.ActionEmail->trigger();
    ASSERT_TRUE(ProcessEventsUntil([&] { return f.Preview.MailsPending() == 0; }));
    // The composer did run here and only its exit code was bad, so its record still tells where
    // the folder was.
    const QStringList attached = composer.ValuesOf(QStringLiteral("--attach"));
    ASSERT_EQ(attached.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(attached[0]).absolutePath()));
}

TEST(SendMail, PagePicturesAreOneJpegEachUpToThirtyPages)
{
    THostGuard host;
    TStandInMail composer;
    {
        // Thirty pages: two batches of fifteen.
        TPreviewForMail f(*host, 15, 1);
        ASSERT_EQ(f.Preview.OutputReport().Count(), 30);
        f.Preview.ActionEmail->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return f.Preview.MailsPending() == 0; }));
        const QStringList attached = composer.ValuesOf(QStringLiteral("--attach"));
        ASSERT_EQ(attached.size(), 30);
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(QFileInfo(attached[i]).fileName(), QStringLiteral("Tessaly Report_%1.jpg").arg(i + 1));
        // The copy has no file extension, so the reader has to tell the format from the bytes. The
        // size has the shape of upright A4: 1024 * 210 / 297 is about 724.
        QImageReader reader(composer.Attachment(30));
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        EXPECT_EQ(reader.size(), QSize(724, 1024));
        RemoveKeptMailAttachments();
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(attached[0]).absolutePath()));
    }
    {
        // Thirty-one pages are refused before anything is written.
        QFile::remove(composer.Record() + QStringLiteral("/args"));
        TPreviewForMail f(*host, 31, 1, 1);
        ASSERT_EQ(f.Preview.OutputReport().Count(), 31);
        // Such folders may exist already, so the listing is compared before and after instead of
        // being expected empty.
        const QStringList before = QDir::temp().entryList({QStringLiteral("tessaly-mail-*")}, QDir::Dirs);
        f.Preview.ActionEmail->trigger();
        EXPECT_EQ(host->Messages, QStringList{QStringLiteral("Unable to create email with page attachments, too many pages.")});
        // Checked without handling events: the refusal has to be complete when trigger() returns.
        EXPECT_EQ(f.Preview.MailsPending(), 0);
        EXPECT_FALSE(QFileInfo::exists(composer.Record() + QStringLiteral("/args")));
        EXPECT_EQ(QDir::temp().entryList({QStringLiteral("tessaly-mail-*")}, QDir::Dirs), before);
    }
}

} // namespace SendMailTest
