// The user translation file: layouts, quotes, line ends and the lines that are
// skipped, then the file's texts laid over English.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <map>
#include <string>

#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/text/translationfileparser.h"

namespace torvane {
namespace {

using Texts = std::map<std::string, std::string>;

// gtest builds a new fixture object for each test, so every test here works in its own temporary
// folder and starts from the reset language.
class TranslationFileTest : public ::testing::Test {
protected:
    // tr() reads tables shared by the whole process. Without this reset, texts loaded by one test
    // would still be active in a later test that expects English.
    void TearDown() override { loadLanguage(0); }

    // Every call uses the same file name and truncates it, so nothing of a longer earlier content
    // is left behind. The stream closes on return, which flushes the content before the parser
    // opens the path.
    std::string write(const std::string& content)
    {
        const std::string path = (m_dir.path() + QStringLiteral("/texts.csv")).toStdString();
        // Binary mode keeps line ends as given. Text mode would write each line feed as CR LF on
        // Windows, and the line-end cases would no longer differ.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << content;
        return path;
    }

    // Parses the content; returns the texts and what went to stderr.
    std::pair<Texts, std::string> parse(const std::string& content)
    {
        const std::string path = write(content);
        Texts texts;
        // gtest allows one stderr capture at a time, so each start must be ended by
        // GetCapturedStderr before the next case begins.
        testing::internal::CaptureStderr();
        const bool opened = TranslationFileParser().parse(path, texts);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(opened);
        return {texts, errors};
    }

    QTemporaryDir m_dir;
};

TEST_F(TranslationFileTest, Files)
{
    // The first line fixes the layout even when it is itself skipped. With one comma, the text is
    // all that follows the first comma, as in "TXT_Add,Plus, more". With none or three, the text
    // is the third field, as in "TXT_About,About,Info,note"; there TXT_All and TXT_Code have fewer
    // than three commas and get an empty text.
    const struct {
        const char* name;
        // The binary case passes its length, 22, by hand: a plain literal would end at the zero
        // byte after 14 bytes.
        std::string content;
        // A line break inside quotes is stored as a backslash and the letter n, so "one" and "two"
        // on two lines give eight characters without a line feed.
        Texts texts;
        // Lines are numbered from 1, and control characters appear as escapes. An entry dropped
        // for an unclosed quote leaves no message.
        std::string errors;
    } cases[] = {
        {"two columns keep the commas of a text and trim it",
         "TXT_Add,Plus\nTXT_About,  Hello, world, again \t\n",
         {{"TXT_Add", "Plus"}, {"TXT_About", "Hello, world, again"}},
         ""},
        {"a header of three commas selects the columns key, source, text, last and is skipped",
         "key,source,text,notes\n"
         "TXT_About,About,Info,note\n"
         "TXT_Add,Add,Plus,\n"
         "TXT_All,All\n"
         "TXT_Close,\"Close, now\",\"Zu, jetzt\",x\n"
         "TXT_Code,\"Code\",x\n"
         "TXT_Clear,\"Clear\n",
         {{"TXT_About", "Info"}, {"TXT_Add", "Plus"}, {"TXT_All", ""}, {"TXT_Close", "Zu, jetzt"}, {"TXT_Code", ""}},
         "Skipped line [1]: key,source,text,notes\n"},
        {"a first line without a comma selects the columns as well",
         "translations\nTXT_About,About,Info,note\n",
         {{"TXT_About", "Info"}},
         "Skipped line [1]: translations\n"},
        {"a byte-order mark hides the first key but its comma sets the layout",
         "\xEF\xBB\xBFTXT_About,Info\nTXT_Add,Plus, more\n",
         {{"TXT_Add", "Plus, more"}},
         "Skipped line [1]: \xEF\xBB\xBFTXT_About,Info\n"},
        {"CR LF line ends",
         "TXT_About,Info\r\nTXT_Add,\"one\r\ntwo\"\r\n",
         {{"TXT_About", "Info"}, {"TXT_Add", "one\\ntwo"}},
         ""},
        {"a quoted text over three lines",
         "TXT_About,Info\nTXT_Add,\"one\ntwo, too\nthree\"\n",
         {{"TXT_About", "Info"}, {"TXT_Add", "one\\ntwo, too\\nthree"}},
         ""},
        {"an empty line between entries is skipped, inside an entry it is a text line",
         "TXT_About,Info\n\nTXT_Add,\"one\n\nthree\"\n",
         {{"TXT_About", "Info"}, {"TXT_Add", "one\\n\\nthree"}},
         "Skipped line [2]: \n"},
        {"an unclosed quote collects the rest but complete entries, and is dropped",
         "TXT_About,Info\nTXT_Add,\"open\nmore\nTXT_All,All\nlast\n",
         {{"TXT_About", "Info"}, {"TXT_All", "All"}},
         ""},
        {"a later empty entry replaces an earlier text",
         "TXT_About,Info\nTXT_About,  \"\"  \n",
         {{"TXT_About", ""}},
         ""},
        {"a written backslash-n stays as written, quotes go",
         "TXT_About,Line one\\nLine \"two\"\n",
         {{"TXT_About", "Line one\\nLine two"}},
         ""},
        {"keys are taken as written, lines not starting with TXT_ are skipped",
         "TXT_About,Info\nTXT_Abuot,Typo\n TXT_Add,x\ntxt_Add,x\nTXT_Add x\n",
         {{"TXT_About", "Info"}, {"TXT_Abuot", "Typo"}},
         "Skipped line [3]:  TXT_Add,x\nSkipped line [4]: txt_Add,x\nSkipped line [5]: TXT_Add x\n"},
        {"the last line needs no line end", "TXT_About,Info", {{"TXT_About", "Info"}}, ""},
        {"a binary file reaches the terminal with its control characters escaped",
         std::string("\x1b]0;owned\x07\x1b[2J\x00\x7f\xc2\x9b"
                     "1m\xff\n",
                     22),
         {},
         "Skipped line [1]: \\x1b]0;owned\\x07\\x1b[2J\\x00\\x7f\\u009b1m\xff\n"},
        {"an empty file", "", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [texts, errors] = parse(c.content);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(errors, c.errors);
    }
}

TEST_F(TranslationFileTest, AFileThatCannotBeOpenedIsReportedToTheCallerOnly)
{
    // The entry set beforehand shows that a failed open leaves the caller's map as it was.
    Texts texts = {{"TXT_About", "kept"}};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TranslationFileParser().parse((m_dir.path() + "/missing.csv").toStdString(), texts));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(texts, (Texts{{"TXT_About", "kept"}}));
}

TEST_F(TranslationFileTest, FileTextsGoOverEnglish)
{
    // The empty second TXT_Cancel wins in the map, which later makes tr() fall back to English.
    // The key with the escape byte starts with TXT_, so the parser takes it and loadUserTexts
    // turns it down.
    const auto [texts, errors] = parse("TXT_About,Über\n"
                                       "TXT_Add,\"Zwei\nZeilen\"\n"
                                       "TXT_All,Eins\\nZwei\n"
                                       "TXT_Cancel,Abbrechen\n"
                                       "TXT_Cancel,\n"
                                       "TXT_Abuot,Tippfehler\n"
                                       "TXT_\x1b[2J,Terminal\n");
    EXPECT_EQ(errors, "");
    loadLanguage(0);
    const QString na = tr(TXT_NA);

    testing::internal::CaptureStderr();
    EXPECT_TRUE(loadUserTexts(texts));
    // Unknown keys come in map order, not file order: byte 0x1b sorts before 'A', so the file's
    // last line is reported first.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown key: TXT_\\x1b[2J\nUnknown key: TXT_Abuot\n");

    EXPECT_EQ(tr(TXT_About), QStringLiteral("Über"));
    // A line break in quotes and a written backslash-n both reach tr() as a real line feed.
    EXPECT_EQ(tr(TXT_Add), QStringLiteral("Zwei\nZeilen"));
    EXPECT_EQ(tr(TXT_All), QStringLiteral("Eins\nZwei"));
    EXPECT_EQ(tr(TXT_Cancel), englishText(TXT_Cancel));
    EXPECT_EQ(tr(TXT_NA), na);
    EXPECT_EQ(na, QStringLiteral("NA"));
}

TEST_F(TranslationFileTest, AFileWithoutEntriesLeavesEnglish)
{
    const auto [texts, errors] = parse("just a note\n");
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(errors, "Skipped line [1]: just a note\n");
    // Starting from code 3, the German table, shows that user texts go over English and not over
    // the active language: even an empty map brings English back.
    loadLanguage(3);
    EXPECT_TRUE(loadUserTexts(texts));
    EXPECT_EQ(tr(TXT_About), englishText(TXT_About));
    EXPECT_EQ(tr(TXT_Cancel), englishText(TXT_Cancel));
}

} // namespace
} // namespace torvane
