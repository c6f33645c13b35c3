#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace torvane {

// Reads a user translation file ("-tr <file>") into key name -> text.
//
// The file is read line by line (LF or CR LF). An entry is a line that begins
// with "TXT_": the key runs up to the first comma, the text follows it. The
// first line fixes the column layout: exactly one comma means two columns
// (everything after the first comma is the text, further commas included);
// none or several mean a spreadsheet export of key, source, text and one more
// column (the column before the last is the text). A line with an odd number
// of double quotes opens an entry that goes on until a line with an odd number
// of double quotes closes it; its lines are joined with a written "\n". Every
// double quote is removed from a text and white space is trimmed off both
// ends. Lines that are neither an entry nor part of one are reported on the
// standard error stream as "Skipped line [N]: <line>".
//
// One parser per file; it keeps the layout and the entry being collected.
class TranslationFileParser {
public:
    // Adds the file's entries to texts (a later entry for a key replaces an
    // earlier one, an empty text included). False only when the file cannot
    // be opened; an entry still open at the end of the file is dropped.
    bool parse(const std::string& fileName, std::map<std::string, std::string>& texts);

private:
    void parseLine(const std::string& line, std::map<std::string, std::string>& texts);
    static bool isCompleteEntry(const std::string& line);
    bool continueEntry(const std::string& line, std::map<std::string, std::string>& texts);
    void parseEntry(const std::string& text, std::map<std::string, std::string>& texts) const;

    static std::string cleanText(const std::string& text);
    static std::string keyOf(const std::string& text);
    static std::string afterFirstComma(const std::string& text);
    static std::string beforeLastComma(const std::string& text);
    static std::string skipFirstField(const std::string& text);
    static std::size_t countChar(const std::string& text, char c);

    bool m_twoColumn = false;
    std::uint32_t m_lineNumber = 0;
    std::string m_pending;
};

} // namespace torvane
