/*
 * Checks a reader that takes a text file line by line and splits each line into tokens. WriteText
 * puts the sample text into a file of its own, and Tokens collects what the last NextLine found.
 * The status from opening the file is kept apart from the result of each read. The tokens and the
 * line number describe the line read last, so they have to be fetched before the next call.
 */
#include "foundation/text/utLineTokenizer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testsupport/TestEnvironment.h"

namespace {

// The counter gives every file a different name within one run. Binary mode matters because some
// texts bring their own \r\n.
std::string WriteText(const std::string& text)
{
    static int count = 0;
    std::string path = (testsupport::FreshFolder("tokenizer") / ("lines" + std::to_string(count++) + ".txt")).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::vector<std::string> Tokens(const utLineTokenizer& reader)
{
    std::vector<std::string> tokens;
    for (int i = 0; i < reader.GetTokenCount(); ++i)
        tokens.push_back(reader.GetToken(i));
    return tokens;
}

TEST(LineTokenizer, QuotesAndBrackets)
{
    struct Case {
        const char* line;
        int status;
        std::vector<std::string> tokens;
    };
    // Quotes around a whole token are removed, but quotes inside one stay and hold its spaces
    // together. A bracket groups only at the start of a token and is kept. When a quote or bracket
    // is left open, the tokens before it remain and the unfinished one is dropped.
    const Case cases[] = {
        {"G1 X\"1 2\" [a b] \"q r\" end", 0, {"G1", "X\"1 2\"", "[a b]", "q r", "end"}},
        {"\t  spaced\tout  ", 0, {"spaced", "out"}},
        {"[a]bc \"\"c", 0, {"[a]", "c", "", "c"}},
        {"a[b c]", 0, {"a[b", "c]"}},
        {"open \"quote here", 4, {"open"}},
        {"open [bracket here", 5, {"open"}},
        {"", 0, {}},
    };
    std::string text;
    for (const Case& c : cases)
        text += std::string(c.line) + "\r\n";
    utLineTokenizer reader(WriteText(text));
    ASSERT_EQ(reader.GetStatus(), utLineTokenizer::Ok);
    for (const Case& c : cases) {
        EXPECT_EQ(reader.NextLine(false, false), c.status) << c.line;
        EXPECT_EQ(Tokens(reader), c.tokens) << c.line;
    }
    EXPECT_EQ(reader.NextLine(false, false), utLineTokenizer::EndOfFile);
    // Seven lines were read, and the attempt that met the end of the file is not counted.
    EXPECT_EQ(reader.GetLineNumber(), 7);
}

TEST(LineTokenizer, TokenLimit)
{
    std::string limit, over;
    for (int i = 0; i < 98; ++i)
        limit += "a ";
    // Makes 100 tokens, two over the limit of 98. The first 98 are still kept, and asking for
    // index 98 gives an empty string.
    over = limit + "b c";
    utLineTokenizer reader(WriteText(limit + "\n" + over + "\n"));
    EXPECT_EQ(reader.NextLine(true, true), utLineTokenizer::Ok);
    EXPECT_EQ(reader.GetTokenCount(), 98);
    EXPECT_EQ(reader.NextLine(true, true), utLineTokenizer::TooManyTokens);
    EXPECT_EQ(reader.GetTokenCount(), 98);
    EXPECT_EQ(reader.GetToken(97), "a");
    EXPECT_EQ(reader.GetToken(98), "");
}

TEST(LineTokenizer, SkipsCommentsAndEmptyLines)
{
    const std::string text = "# header\n\n  G0 X1  \n|note\n+more\n   \nlast";
    utLineTokenizer skipping(WriteText(text), "|+#");
    EXPECT_EQ(skipping.NextLine(true, true), 0);
    EXPECT_EQ(Tokens(skipping), (std::vector<std::string>{"G0", "X1"}));
    // Skipped lines count too: the header and the empty line come before this one.
    EXPECT_EQ(skipping.GetLineNumber(), 3);
    EXPECT_EQ(skipping.NextLine(true, true), 0);
    EXPECT_EQ(Tokens(skipping), std::vector<std::string>{"last"});
    EXPECT_EQ(skipping.NextLine(true, true), utLineTokenizer::EndOfFile);

    utLineTokenizer keeping(WriteText(text), "|+#");
    EXPECT_EQ(keeping.NextLine(false, false), 0);
    EXPECT_EQ(Tokens(keeping), (std::vector<std::string>{"#", "header"}));
    // The first argument skips empty lines and the second skips comments, so the empty second line
    // is returned here with no tokens.
    EXPECT_EQ(keeping.NextLine(false, true), 0);
    EXPECT_EQ(keeping.GetTokenCount(), 0);
}

TEST(LineTokenizer, LongLinesAreReadWhole)
{
    // Far longer than a typical line buffer. The line number 2 at the end shows that the long line
    // was counted once.
    std::string word(5000, 'w');
    utLineTokenizer reader(WriteText(word + " tail\nnext\n"));
    EXPECT_EQ(reader.NextLine(true, true), 0);
    EXPECT_EQ(Tokens(reader), (std::vector<std::string>{word, "tail"}));
    EXPECT_EQ(reader.NextLine(true, true), 0);
    EXPECT_EQ(Tokens(reader), std::vector<std::string>{"next"});
    EXPECT_EQ(reader.GetLineNumber(), 2);
}

TEST(LineTokenizer, FilesThatCannotBeRead)
{
    utLineTokenizer unnamed("");
    EXPECT_EQ(unnamed.GetStatus(), utLineTokenizer::NoFileName);
    utLineTokenizer missing((testsupport::FreshFolder("tokenizer") / "missing.pp").string());
    EXPECT_EQ(missing.GetStatus(), utLineTokenizer::CannotOpen);
    // A file that never opened reads like one at its end, so only GetStatus tells the two apart.
    EXPECT_EQ(missing.NextLine(true, true), utLineTokenizer::EndOfFile);

    utLineTokenizer closed(WriteText("line\n"));
    // The one line is still unread, yet after Close there is nothing more to get.
    closed.Close();
    EXPECT_EQ(closed.ReadLine(), utLineTokenizer::EndOfFile);
}

} // namespace
