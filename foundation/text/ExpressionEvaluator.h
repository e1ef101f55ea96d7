#pragma once
// The formula evaluator behind every number field. A field's text may be a formula of numbers,
// + - * / ^ ! and brackets, the constants P (pi), M (25.4) and I (0.03937), the job material's
// W, H and T, feet marked with an apostrophe and fractions written "1 1/2". EvaluateExpressionText
// gives the value as text; on failure it gives an empty text and an error text
// "<message> | <category>" (empty when the user cancelled). Numbers are read and written in the
// C locale whatever the user's settings. A text of more than 1000 characters, as typed or once
// its letters are replaced, is an error in the expression.

#include <cstddef>
#include <string>
#include <vector>

// One operand or operator of a formula, in text order.
struct ExpressionToken {
    enum Kind : int {
        Number = 0,
        Plus = 1,
        Minus = 2,
        Times = 3,
        Divide = 4,
        Open = 5,
        Close = 6,
        Power = 8,
        Factorial = 9,
    };
    int kind = Number;
    int priority = 11; // number 11, brackets 10, ^ and ! 3, * and / 2, + and - 1
    bool used = false; // taken by the ordering step
    double value = 0;  // a number's value; an operator's result once reduced
    std::string text;  // a number's characters
};

using ExpressionTokenList = std::vector<ExpressionToken>;
// Tokens in the order they are reduced: an operator, then its right operand, then its left.
using ExpressionEvalList = std::vector<ExpressionToken*>;

enum ExpressionStatus : int {
    ExpressionOk = 0,
    ExpressionDivisionByZero = 1,
    ExpressionCancelled = 2,
    ExpressionSyntaxError = 3,
    ExpressionNotFinite = 4, // a result that is no finite number (a factorial beyond 170!, 10^400)
};

enum ExpressionMessage : int {
    ExpressionMessageSyntax = 1,     // "Error in expression!"
    ExpressionMessageBrackets = 2,   // "Brackets unbalanced!"
    ExpressionMessageDots = 3,       // "Multiple decimal dots!"
    ExpressionMessageDivision = 4,   // "Divizion by zero!"
    ExpressionMessageOutOfRange = 5, // "Result out of range!"
};

// The value of the formula as text ("%f" without trailing zeros), or an empty text. error is
// emptied, and set to ExpressionErrorText of the failure when there is one. A text that is empty
// or exactly "=" comes back unchanged; a text of blanks gives an empty result and no error.
std::string EvaluateExpressionText(const std::string& input, std::string& error);
// The same as (text, out result, out error); true when there is a result and no error.
bool EvaluateExpression(const std::string& text, std::string& result, std::string& error);

// "<message> | <category>" of a message code; an empty text for an unknown code.
std::string ExpressionErrorText(int messageCode);
// Shows an error text in a warning box: the part before the first "|" as caption, the rest as
// message; a text without a bar is the message, with an empty caption. The box has no owner.
void ShowExpressionError(const std::string& errorText);

// The ordering step on tokens [first, end): appends operators and numbers to list in
// reduction order. Brackets are only marked used.
void OrderExpressionTokens(ExpressionTokenList& tokens, ExpressionEvalList& list, size_t first, size_t end);
// Reduces the list to one value; returns an ExpressionStatus. A factorial of 1000 or more asks
// the user first (ShowMessage), and No cancels.
int ReduceExpressionTokens(ExpressionEvalList& list, double& value);
// True when tokens [from, end) hold different numbers of "(" and ")"; false for a position
// outside the list or at or beyond end.
bool HasUnbalancedBrackets(const ExpressionTokenList& tokens, size_t from, size_t end);
