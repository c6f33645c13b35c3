/*
 * Turns the lines of a translation file into map entries. parse takes the column layout from the
 * first line, then hands each line to parseLine, which stores a complete entry at once and passes
 * the rest to continueEntry, where a multi-line entry gathers in m_pending. Both ways end in
 * parseEntry, which cuts out the text by that layout.
 */
#include "services/text/translationfileparser.h"

#include <algorithm>
#include <fstream>
#include <iostream>

#include "common/tracelogger.h"

namespace torvane {

namespace {

bool startsWithKeyPrefix(const std::string& line)
{
    // A line shorter than the prefix compares unequal, and position 0 is valid even in an empty
    // one.
    return line.compare(0, 4, "TXT_") == 0;
}

} // namespace

bool TranslationFileParser::parse(const std::string& fileName, std::map<std::string, std::string>& texts)
{
    std::ifstream file(fileName, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        return false;
    }
    m_twoColumn = false;
    m_lineNumber = 0;
    m_pending.clear();

    std::string line;
    while (std::getline(file, line)) {
        // Binary mode can leave a CR here; kept, it would end up inside a joined entry.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (m_lineNumber == 0) {
            m_twoColumn = countChar(line, ',') == 1;
        }
        // Counted after the first-line test, which needs 0, and before parsing, so reports number
        // lines from 1.
        ++m_lineNumber;
        parseLine(line, texts);
    }
    m_pending.clear();
    return true;
}

void TranslationFileParser::parseLine(const std::string& line, std::map<std::string, std::string>& texts)
{
    if (isCompleteEntry(line)) {
        parseEntry(line, texts);
        return;
    }
    if (!continueEntry(line, texts)) {
        // The file may be anything: its bytes must not drive the terminal.
        std::cerr << "Skipped line [" << m_lineNumber << "]: " << vantrel::escapeControlCharacters(line) << std::endl;
    }
}

bool TranslationFileParser::isCompleteEntry(const std::string& line)
{
    return !line.empty() && line.find(',') != std::string::npos && startsWithKeyPrefix(line) &&
           countChar(line, '"') % 2 == 0;
}

bool TranslationFileParser::continueEntry(const std::string& line, std::map<std::string, std::string>& texts)
{
    // An opening line begins with the key prefix, so m_pending is empty exactly when no entry is
    // open.
    if (m_pending.empty()) {
        if (line.empty() || line.find(',') == std::string::npos || !startsWithKeyPrefix(line) ||
            countChar(line, '"') % 2 == 0) {
            return false;
        }
        m_pending = line;
        return true;
    }
    m_pending += "\\n";
    m_pending += line;
    // The opening line has an odd count too, so the joined text gets an even one: TXT_A,"one and
    // two" become TXT_A,"one\ntwo".
    if (countChar(line, '"') % 2 == 1) {
        parseEntry(m_pending, texts);
        m_pending.clear();
    }
    return true;
}

void TranslationFileParser::parseEntry(const std::string& text, std::map<std::string, std::string>& texts) const
{
    const std::string key = keyOf(text);
    const std::string rest = afterFirstComma(text);
    if (m_twoColumn) {
        texts[key] = cleanText(rest);
    } else {
        // From TXT_A,Hello,Hallo,x the rest is Hello,Hallo,x; dropping the last column and then
        // the first leaves Hallo.
        texts[key] = cleanText(skipFirstField(beforeLastComma(rest)));
    }
}

std::string TranslationFileParser::cleanText(const std::string& text)
{
    static constexpr const char* kWhiteSpace = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(kWhiteSpace);
    // Trimmed before the quotes go, so blanks just inside the quotes stay.
    std::string cleaned = text.substr(first, last - first + 1);
    cleaned.erase(std::remove(cleaned.begin(), cleaned.end(), '"'), cleaned.end());
    return cleaned;
}

std::string TranslationFileParser::keyOf(const std::string& text)
{
    const std::size_t comma = text.find(',');
    return comma == std::string::npos ? std::string() : text.substr(0, comma);
}

std::string TranslationFileParser::afterFirstComma(const std::string& text)
{
    const std::size_t comma = text.find(',');
    return comma == std::string::npos ? std::string() : text.substr(comma + 1);
}

std::string TranslationFileParser::beforeLastComma(const std::string& text)
{
    const std::size_t comma = text.rfind(',');
    return comma == std::string::npos ? std::string() : text.substr(0, comma);
}

std::string TranslationFileParser::skipFirstField(const std::string& text)
{
    if (!text.empty() && text.front() == '"') {
        const std::size_t closing = text.find('"', 1);
        if (closing == std::string::npos) {
            return text.substr(1);
        }
        // The text column starts after the closing quote and its separator.
        // A quoted source column followed only by the last column leaves
        // nothing there: the entry is empty and the English text stays.
        const std::size_t start = closing + 2;
        // A closing quote at the very end puts start one past the size, where substr would throw.
        return start < text.size() ? text.substr(start) : std::string();
    }
    const std::size_t comma = text.find(',');
    // Without a comma the only field is the text: TXT_A,Hallo,x gives Hallo.
    return comma == std::string::npos ? text : text.substr(comma + 1);
}

std::size_t TranslationFileParser::countChar(const std::string& text, char c)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

} // namespace torvane
