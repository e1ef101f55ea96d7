// The number field's tooltip, asked at every hover of a form's field: the formula evaluated and
// its value written in the job's units, against the evaluator alone on the same text (the floor).
// The tooltip should stay under 20 microseconds and at most twice the evaluator.
#include <benchmark/benchmark.h>

#include <string>

#include "app/FormulaField.h"
#include "foundation/settings/utEditValue.h"
#include "foundation/text/ExpressionEvaluator.h"

namespace {

const std::string kFormula = "(12.5+3/4)*2-W/8+1 1/2";

struct Field : utTextWindow {
    std::string text = kFormula;
    std::string GetText() const override { return text; }
    void SetText(const std::string& t) override { text = t; }
    bool HasFocus() const override { return false; }
    void PlaceCaretAtEnd(bool) override {}
};

void BM_FormulaTooltip(benchmark::State& state)
{
    Field field;
    CCalcEditRules rules(field);
    for (auto _ : state) {
        std::string tip = rules.GetToolTipText(true, "mm");
        benchmark::DoNotOptimize(tip);
    }
}
BENCHMARK(BM_FormulaTooltip);

void BM_FormulaTooltipFloorEvaluator(benchmark::State& state)
{
    for (auto _ : state) {
        std::string result, error;
        benchmark::DoNotOptimize(EvaluateExpression(kFormula, result, error));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_FormulaTooltipFloorEvaluator);

} // namespace
