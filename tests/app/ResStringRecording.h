#pragma once
// What the language tests share: a recording of the resource strings asked
// for while it lives (name and English text), and the shipped German file.
#include "platform/UnitLocalizer.h"

#include <QHash>
#include <QString>
#include <gtest/gtest.h>

#include <mutex>

namespace ResStringRecording {

inline std::mutex AskedLock;
inline QHash<QString, QString> *Asked = nullptr;

inline void Record(const TResStringRec &res)
{
    std::lock_guard lock(AskedLock);
    if (Asked && res.Name)
        Asked->insert(QString::fromUtf8(res.Name), QString::fromUtf8(res.Text));
}

// The texts (name and English) asked for while it lives.
struct TRecording
{
    QHash<QString, QString> Texts;
    TRecording()
    {
        std::lock_guard lock(AskedLock);
        Asked = &Texts;
        Localizer().SetTranslateObserver(&Record);
    }
    ~TRecording()
    {
        Localizer().SetTranslateObserver(nullptr);
        std::lock_guard lock(AskedLock);
        Asked = nullptr;
    }
};

inline QHash<QString, QString> GermanTexts()
{
    TLanguageInfo info;
    QHash<QString, QString> texts;
    EXPECT_TRUE(TLocalizer::ReadLanguageFile(QStringLiteral(TESSALY_LANGUAGES) + QStringLiteral("/Tessaly.deu.lng"),
                                             info, &texts));
    return texts;
}

} // namespace ResStringRecording
