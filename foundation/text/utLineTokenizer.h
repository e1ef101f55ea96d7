#pragma once
// Reads a text file line by line and splits each line into blank-separated tokens. A token in
// double quotes keeps its blanks and loses its quotes; a token in square brackets keeps its
// blanks and its brackets, and the one character after the closing bracket is consumed with it; a quote inside another token keeps the blanks up to the next quote.
// Its status tells what went wrong: the file could not be opened, the file ended, or a line could
// not be split (its tokens so far stay counted). A line is read whole, however long.

#include <cstdio>
#include <string>
#include <vector>

class utLineTokenizer {
public:
    enum Status {
        Ok = 0,
        NoFileName = 1,
        CannotOpen = 2,
        EndOfFile = 3,
        OpenQuote = 4,     // a quoted token has no closing quote
        OpenBracket = 5,   // a bracketed token has no closing bracket
        TooManyTokens = 6, // more than MaxTokens tokens on a line
    };
    static constexpr int MaxTokens = 98;

    // Opens the file for reading; comments holds the characters that start a comment line (none
    // when empty). The status is NoFileName, CannotOpen or Ok.
    explicit utLineTokenizer(const std::string& fileName, const std::string& comments = {});
    utLineTokenizer(const utLineTokenizer&) = delete;
    utLineTokenizer& operator=(const utLineTokenizer&) = delete;
    ~utLineTokenizer();

    void Close();
    // Reads the next line and trims white space at both ends; EndOfFile at the end (or without a
    // file), else Ok.
    int ReadLine();
    // Splits the line last read into tokens; the status.
    int Tokenize();
    // Reads lines until one is taken (empty lines and lines starting with a comment character
    // are passed over when asked) and tokenises it; EndOfFile at the end.
    int NextLine(bool skipEmpty, bool skipComments);

    // Token i of the current line; an empty text outside 0 to GetTokenCount() - 1.
    const std::string& GetToken(int i) const;
    int GetTokenCount() const { return int(m_tokens.size()); }
    int GetStatus() const { return m_status; }
    int GetLineNumber() const { return m_lineNumber; }
    const std::string& GetLine() const { return m_line; }

private:
    std::FILE* m_file = nullptr;
    int m_status = Ok;
    int m_lineNumber = 0;
    std::string m_line;
    std::vector<std::string> m_tokens;
    std::string m_comments;
    std::string m_fileName;
};
