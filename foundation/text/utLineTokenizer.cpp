/*
 * Turns a text file into tokens, one line at a time. NextLine drives the work: ReadLine fills
 * m_line, unwanted lines are passed over, and Tokenize cuts the rest into m_tokens. The steps
 * share m_status, so a failure to open must be read before the first ReadLine overwrites it.
 */
#include "foundation/text/utLineTokenizer.h"

#include <algorithm>

#include "foundation/text/TextTrim.h"

utLineTokenizer::utLineTokenizer(const std::string& fileName, const std::string& comments)
    : m_comments(comments), m_fileName(fileName)
{
    if (fileName.empty()) {
        m_status = NoFileName;
        return;
    }
    m_file = std::fopen(fileName.c_str(), "r");
    m_status = m_file ? Ok : CannotOpen;
}

utLineTokenizer::~utLineTokenizer() { Close(); }

void utLineTokenizer::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

int utLineTokenizer::ReadLine()
{
    m_line.clear();
    int c = EOF;
    if (m_file) {
        while ((c = std::getc(m_file)) != EOF && c != '\n')
            m_line += char(c);
    }
    // A last line without a newline still counts as a line; an empty line in the middle ends with
    // '\n', not EOF, so it does not end the file.
    if (c == EOF && m_line.empty()) {
        m_status = EndOfFile;
        return m_status;
    }
    ++m_lineNumber;
    m_line = std::string(TrimWhiteSpace(m_line));
    m_status = Ok;
    return m_status;
}

int utLineTokenizer::Tokenize()
{
    m_tokens.clear();
    const std::string& line = m_line;
    size_t i = 0;
    for (;;) {
        while (i < line.size() && IsWhiteSpace(line[i]))
            ++i;
        if (i >= line.size())
            return m_status;
        // Tested only once a further token has begun, so exactly 98 tokens are fine and the 99th
        // gives TooManyTokens.
        if (int(m_tokens.size()) >= MaxTokens)
            return m_status = TooManyTokens;
        if (line[i] == '"') {
            size_t close = line.find('"', i + 1);
            if (close == std::string::npos)
                return m_status = OpenQuote;
            m_tokens.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (line[i] == '[') {
            size_t close = line.find(']', i + 1);
            if (close == std::string::npos)
                return m_status = OpenBracket;
            m_tokens.push_back(line.substr(i, close - i + 1));
            // The one character after the bracket goes with the token; it is meant to be a blank.
            i = std::min(line.size(), close + 2);
        } else {
            size_t start = i;
            bool quoted = false;
            // Blanks split only outside quotes, and the quotes stay: a"b c"d e gives a"b c"d and
            // e. A quote left open here runs to the end of the line without an error.
            for (; i < line.size() && (quoted || !IsWhiteSpace(line[i])); ++i) {
                if (line[i] == '"')
                    quoted = !quoted;
            }
            m_tokens.push_back(line.substr(start, i - start));
        }
    }
}

int utLineTokenizer::NextLine(bool skipEmpty, bool skipComments)
{
    m_tokens.clear();
    for (;;) {
        if (ReadLine() == EndOfFile)
            return m_status;
        if (skipEmpty && m_line.empty())
            continue;
        // m_comments is a set of single characters, compared with the first one of the trimmed
        // line, so an indented comment is passed over too.
        if (skipComments && !m_line.empty() && m_comments.find(m_line.front()) != std::string::npos)
            continue;
        return Tokenize();
    }
}

const std::string& utLineTokenizer::GetToken(int i) const
{
    static const std::string none;
    return i >= 0 && i < GetTokenCount() ? m_tokens[size_t(i)] : none;
}
