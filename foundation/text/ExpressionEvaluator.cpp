#include "foundation/text/ExpressionEvaluator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "foundation/services/AppJobUnits.h"
#include "foundation/services/mcMaterialBlockInfo.h"
#include "foundation/text/TextTrim.h"
#include "foundation/text/utMessages.h"
#include "platform/MessageBox.h"
#include "platform/Number.h"

namespace {

// A number field shows a few dozen characters. Ordering the tokens recurses about twice per
// bracket level and ordering and reducing take time quadratic in the tokens, so a text far beyond
// any field (pasted, or read from a file) is an error in the expression: checked as typed, before
// the feet are converted, and again once the letters have become numbers.
constexpr size_t kMaxFormulaLength = 1000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void ReplaceChars(std::string& text, std::string_view letters, std::string_view with)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (letters.find(c) != std::string_view::npos)
            out += with;
        else
            out += c;
    }
    text = std::move(out);
}

// "1 1/2" reads as 1+1/2: a blank between digits (or before a point) becomes a plus.
void JoinFractions(std::string& text)
{
    for (size_t j = 1; j + 1 < text.size(); ++j) {
        if (text[j] != ' ')
            continue;
        char before = text[j - 1];
        char after = text[j + 1];
        if ((IsDigit(before) || before == ' ') && (IsDigit(after) || after == ' ' || after == '.'))
            text[j] = '+';
    }
    std::erase(text, ' ');
    text = std::string(TrimWhiteSpace(text));
}

// Everything before an apostrophe is feet: 5' is (5)*12. Inches written straight after the mark
// are added, so 5'6 is (5)*12+6. The character after a mark is not examined again.
void ConvertFeet(std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\'')
            continue;
        bool inchesFollow = i + 1 < text.size() && (IsDigit(text[i + 1]) || text[i + 1] == '.');
        std::string_view times = inchesFollow ? ")*12+" : ")*12";
        text.replace(i, 1, times);
        text.insert(0, 1, '(');
        i += 1 + times.size(); // now on the character after the mark, which the loop steps over
    }
}

void InsertMaterialSizes(std::string& text)
{
    double width = 0, height = 0, thickness = 0;
    if (const mcMaterialBlockInfo* block = GetJobMaterialBlockInfo()) {
        width = block->GetWidth();
        height = block->GetHeight();
        thickness = block->Thickness();
    }
    ReplaceChars(text, "WwXx", FormatNumber("%0.6f", width));
    ReplaceChars(text, "HhYy", FormatNumber("%0.6f", height));
    ReplaceChars(text, "TtZz", FormatNumber("%0.6f", thickness));
}

// As many "(" as ")", and none closed before it is opened (")(" would evaluate to nothing).
bool BracketsBalanced(const std::string& text)
{
    int depth = 0;
    for (char c : text) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (depth < 0)
            return false;
    }
    return depth == 0;
}

ExpressionToken MakeOperator(char c)
{
    ExpressionToken token;
    switch (c) {
    case '+':
        token.kind = ExpressionToken::Plus;
        token.priority = 1;
        break;
    case '-':
        token.kind = ExpressionToken::Minus;
        token.priority = 1;
        break;
    case '*':
        token.kind = ExpressionToken::Times;
        token.priority = 2;
        break;
    case '/':
        token.kind = ExpressionToken::Divide;
        token.priority = 2;
        break;
    case '(':
        token.kind = ExpressionToken::Open;
        token.priority = 10;
        break;
    case ')':
        token.kind = ExpressionToken::Close;
        token.priority = 10;
        break;
    case '^':
        token.kind = ExpressionToken::Power;
        token.priority = 3;
        break;
    default:
        token.kind = ExpressionToken::Factorial;
        token.priority = 3;
        break;
    }
    return token;
}

// Reads a number text: at most one sign, digits with at most one point. Returns the message
// code of a text that is no number, 0 when it reads.
int ReadNumber(ExpressionToken& token)
{
    const std::string& text = token.text;
    if (std::count(text.begin(), text.end(), '.') > 1)
        return ExpressionMessageDots;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [stop, ec] = std::from_chars(begin, end, token.value, std::chars_format::fixed);
    // A lone sign, a lone point or a doubled sign is no number.
    if (stop != end || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return ExpressionMessageSyntax;
    if (ec == std::errc::result_out_of_range) {
        // Too many digits for a double: too large with a digit above 0 before the point, else too small.
        size_t point = std::min(text.find('.'), text.size());
        bool large = text.find_first_of("123456789") < point;
        token.value = std::copysign(large ? HUGE_VAL : 0.0, text.front() == '-' ? -1.0 : 1.0);
    }
    return 0;
}

// Splits the cleaned text into tokens; returns 0 or a message code. A number with two points
// is reported before one that does not read at all, wherever they stand.
int Tokenize(const std::string& text, ExpressionTokenList& tokens)
{
    ExpressionToken number;
    int unreadable = 0;
    auto flush = [&]() {
        if (number.text.empty())
            return 0;
        int message = ReadNumber(number);
        tokens.push_back(std::move(number));
        number = ExpressionToken();
        if (message == ExpressionMessageSyntax) {
            unreadable = message;
            return 0;
        }
        return message;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool isSign = c == '-' && (i == 0 || std::string_view("+-*/^(").find(text[i - 1]) != std::string_view::npos);
        if (std::string_view("!()*+/^").find(c) != std::string_view::npos || (c == '-' && !isSign)) {
            if (int message = flush())
                return message;
            tokens.push_back(MakeOperator(c));
        } else {
            number.text += c;
        }
    }
    if (int message = flush())
        return message;
    return unreadable;
}

bool IsBinaryOperator(int kind)
{
    return kind == ExpressionToken::Plus || kind == ExpressionToken::Minus || kind == ExpressionToken::Times ||
           kind == ExpressionToken::Divide || kind == ExpressionToken::Power;
}

// n! of the whole part of n. Asks before a long product; the status of a refused or
// impossible one.
int Factorial(double n, double& result)
{
    if (n == 0) {
        result = 1;
        return ExpressionOk;
    }
    if (n >= 1000) {
        int answer = ShowMessage("This operation can take long time.\nAre You sure You want to continue?",
                                 MB_YESNO | MB_ICONINFORMATION, "Confirm operation");
        if (answer == IDNO)
            return ExpressionCancelled;
    }
    if (!(n >= 0)) // negative or not a number
        return ExpressionNotFinite;
    double last = std::trunc(n);
    result = 1;
    // Beyond 170! the product is no longer a finite double; stop there.
    for (double k = 2; k <= last && std::isfinite(result); ++k)
        result *= k;
    return std::isfinite(result) ? ExpressionOk : ExpressionNotFinite;
}

} // namespace

bool HasUnbalancedBrackets(const ExpressionTokenList& tokens, size_t from, size_t end)
{
    if (from >= tokens.size() || from >= end)
        return false;
    end = std::min(end, tokens.size());
    int depth = 0;
    for (size_t i = from; i < end; ++i) {
        if (tokens[i].kind == ExpressionToken::Open)
            ++depth;
        else if (tokens[i].kind == ExpressionToken::Close)
            --depth;
    }
    return depth != 0;
}

void OrderExpressionTokens(ExpressionTokenList& tokens, ExpressionEvalList& list, size_t first, size_t end)
{
    end = std::min(end, tokens.size());
    while (first < end) {
        // A range wholly in one pair of brackets is the range inside them.
        if (tokens[first].kind == ExpressionToken::Open && tokens[end - 1].kind == ExpressionToken::Close) {
            int depth = 0;
            size_t match = first;
            for (; match < end; ++match) {
                if (tokens[match].kind == ExpressionToken::Open)
                    ++depth;
                else if (tokens[match].kind == ExpressionToken::Close && --depth == 0)
                    break;
            }
            if (match == end - 1) {
                ++first;
                --end;
                continue;
            }
        }
        // The loosest-binding token outside brackets, the rightmost of equals, applies last. A
        // token lies outside brackets when [i, end) holds as many "(" as ")" (HasUnbalancedBrackets
        // false); the count is kept while walking back from the end.
        size_t chosen = end;
        int balance = 0;
        for (size_t i = end; i-- > first;) {
            const ExpressionToken& token = tokens[i];
            balance += token.kind == ExpressionToken::Open ? 1 : token.kind == ExpressionToken::Close ? -1 : 0;
            if (token.used || balance != 0)
                continue;
            if (chosen == end || token.priority < tokens[chosen].priority)
                chosen = i;
        }
        if (chosen == end)
            return;
        ExpressionToken& token = tokens[chosen];
        token.used = true;
        if (token.kind != ExpressionToken::Open && token.kind != ExpressionToken::Close)
            list.push_back(&token);
        OrderExpressionTokens(tokens, list, chosen, end);
        end = chosen;
    }
}

int ReduceExpressionTokens(ExpressionEvalList& list, double& value)
{
    value = 0;
    for (;;) {
        if (list.size() < 2) {
            if (list.empty())
                return ExpressionOk;
            // A lone operator has nothing to work on.
            if (list.front()->kind != ExpressionToken::Number)
                return ExpressionSyntaxError;
            value = list.front()->value;
            return ExpressionOk;
        }
        bool reduced = false;
        for (size_t i = 0; i < list.size(); ++i) {
            ExpressionToken& op = *list[i];
            if (IsBinaryOperator(op.kind) && i + 2 < list.size() && list[i + 1]->kind == ExpressionToken::Number &&
                list[i + 2]->kind == ExpressionToken::Number) {
                double right = list[i + 1]->value;
                double left = list[i + 2]->value;
                switch (op.kind) {
                case ExpressionToken::Plus: op.value = left + right; break;
                case ExpressionToken::Minus: op.value = left - right; break;
                case ExpressionToken::Times: op.value = left * right; break;
                case ExpressionToken::Divide:
                    if (right == 0)
                        return ExpressionDivisionByZero;
                    op.value = left / right;
                    break;
                default: op.value = std::pow(left, right); break;
                }
                op.kind = ExpressionToken::Number;
                list.erase(list.begin() + i + 1, list.begin() + i + 3);
                reduced = true;
            } else if (op.kind == ExpressionToken::Factorial && i + 1 < list.size() &&
                       list[i + 1]->kind == ExpressionToken::Number) {
                if (int status = Factorial(list[i + 1]->value, op.value))
                    return status;
                op.kind = ExpressionToken::Number;
                list.erase(list.begin() + i + 1);
                reduced = true;
            }
        }
        if (!reduced)
            return ExpressionSyntaxError;
    }
}

std::string ExpressionErrorText(int messageCode)
{
    const char* message = nullptr;
    const char* category = "Syntax error";
    switch (messageCode) {
    case ExpressionMessageSyntax: message = "Error in expression!"; break;
    case ExpressionMessageBrackets: message = "Brackets unbalanced!"; break;
    case ExpressionMessageDots: message = "Multiple decimal dots!"; break;
    case ExpressionMessageDivision:
        message = "Divizion by zero!";
        category = "Calculation error";
        break;
    case ExpressionMessageOutOfRange:
        message = "Result out of range!";
        category = "Calculation error";
        break;
    default: return {};
    }
    return std::string(message) + " | " + category;
}

void ShowExpressionError(const std::string& errorText)
{
    // Straight to the box, without an owner window and with exactly this caption (ShowMessage
    // would put the program's name in place of an empty one).
    size_t bar = errorText.find('|');
    if (bar == std::string::npos)
        GetMessageHandler().Show(nullptr, errorText, {}, MB_ICONWARNING);
    else
        GetMessageHandler().Show(nullptr, errorText.substr(bar + 1), errorText.substr(0, bar), MB_ICONWARNING);
}

std::string EvaluateExpressionText(const std::string& input, std::string& error)
{
    error.clear();
    if (input.empty() || input == "=")
        return input;

    std::string text;
    for (char c : input) {
        if (c != '=' && c != '"')
            text += c;
    }
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    if (text.empty())
        return {};
    if (text.size() > kMaxFormulaLength) {
        error = ExpressionErrorText(ExpressionMessageSyntax);
        return {};
    }
    std::replace(text.begin(), text.end(), ',', '.');
    JoinFractions(text);
    ReplaceChars(text, "Pp", "3.1415927");
    ReplaceChars(text, "Mm", "25.4");
    ReplaceChars(text, "Ii", "0.03937");
    ConvertFeet(text);
    InsertMaterialSizes(text);

    int message = 0;
    if (text.size() > kMaxFormulaLength || text.find_first_not_of("!()*+-./0123456789^") != std::string::npos)
        message = ExpressionMessageSyntax;
    else if (!BracketsBalanced(text))
        message = ExpressionMessageBrackets;

    ExpressionTokenList tokens;
    if (message == 0)
        message = Tokenize(text, tokens);

    double value = 0;
    if (message == 0) {
        ExpressionEvalList list;
        OrderExpressionTokens(tokens, list, 0, tokens.size());
        int status = ReduceExpressionTokens(list, value);
        if (status == ExpressionOk && !std::isfinite(value))
            status = ExpressionNotFinite;
        switch (status) {
        case ExpressionOk: break;
        case ExpressionDivisionByZero: message = ExpressionMessageDivision; break;
        case ExpressionCancelled: return {};
        case ExpressionNotFinite: message = ExpressionMessageOutOfRange; break;
        default: message = ExpressionMessageSyntax; break;
        }
    }
    if (message != 0) {
        error = ExpressionErrorText(message);
        return {};
    }

    std::string result = FormatNumber("%f", value);
    result.erase(result.find_last_not_of('0') + 1);
    if (!result.empty() && result.back() == '.')
        result.pop_back();
    return result;
}

bool EvaluateExpression(const std::string& text, std::string& result, std::string& error)
{
    result = EvaluateExpressionText(text, error);
    return !result.empty() && error.empty();
}
