#pragma once
// Comma texts as the Windows program reads and writes them: the lists of the
// batch files and the vocabulary tables.
#include <QString>
#include <QStringList>
#include <QStringView>

// Reads a comma text item by item: blanks (and control characters) between
// items are skipped; an item in double quotes ends at its closing quote (a
// doubled quote stands for one; an unclosed quote takes the rest); any other
// item ends at a comma or a blank; a comma at the very end adds an empty item.
// A NUL character ends the text.
class TCommaTextReader
{
public:
    explicit TCommaTextReader(QStringView text) : FText(text) { SkipBlanks(); }
    // The next item; its view points into the text or into scratch (when
    // doubled quotes had to be collapsed). False at the end.
    bool Next(QStringView &item, QString &scratch);
    bool AtEnd() const { return FPos >= FText.size() && !FTrailingEmpty; }

private:
    void SkipBlanks();
    QStringView FText;
    qsizetype FPos = 0;
    bool FTrailingEmpty = false;
};

QStringList CommaTextToList(QStringView text);

// Items joined by ",", each quoted only when it holds a blank, a control
// character, a comma or a double quote; one empty item is written as "".
QString ListToCommaText(const QStringList &items);

// Appends item in double quotes with every double quote inside it doubled.
void AppendQuoted(QString &out, QStringView item);
