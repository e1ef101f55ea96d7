#include "shapes/shpRatioShaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "components/cmMeshModel.h"
#include "shapes/shpShapeParameters.h"

#ifdef _OPENMP
#include <omp.h>
#endif

TEST(RatioShaper, ShapeValuesOfEveryKind)
{
    struct Case {
        int kind;
        double half, outline, centre;
    };
    const Case cases[] = {
        {shpProfileRound, 0.75, 0, 1},   {shpProfileAngled, 0.5, 0, 1}, {shpProfileFlat, 0, 0, 0},
        {shpProfilePointed, 0.25, 0, 1}, {shpProfileSCurve, 0.5, 0, 1}, {shpProfilePlain, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(shpRatioShaper::ShapeValue(0.5, c.kind), c.half, 1e-12) << c.kind;
        EXPECT_NEAR(shpRatioShaper::ShapeValue(0, c.kind), c.outline, 1e-12) << c.kind;
        EXPECT_NEAR(shpRatioShaper::ShapeValue(1, c.kind), c.centre, 1e-12) << c.kind;
        EXPECT_EQ(shpRatioShaper::ShapeValue(1.5, c.kind), 1) << c.kind;
    }
    EXPECT_NEAR(shpRatioShaper::ShapeValue(0.25, shpProfileSCurve), (1 - std::cos(M_PI / 4)) / 2, 1e-12);
}

TEST(RatioShaper, OnlyCellsWithARatioAreShaped)
{
    cmMeshModel model(3, 1, 3, 1);
    model.SetHeight(2, 0, 7); // no ratio: kept
    utFloatGrid ratios(3, 1, utFloatGrid::NoValue);
    ratios.SetHeight(0, 0, 0);   // centre line
    ratios.SetHeight(1, 0, 0.5); // half way
    shpRatioShaper(&model).ApplyProfile(shpProfilePointed, &ratios);
    EXPECT_FLOAT_EQ(model.Get(0, 0), 1);
    EXPECT_FLOAT_EQ(model.Get(1, 0), 0.25);
    EXPECT_FLOAT_EQ(model.Get(2, 0), 7);

    utFloatGrid other(2, 1, 0.0f); // another size: nothing happens
    shpRatioShaper::ApplyProfile(shpProfileRound, &model, &other);
    EXPECT_FLOAT_EQ(model.Get(1, 0), 0.25);
}

TEST(RatioShaper, ThreadsGiveTheSerialResult)
{
    const int n = 400; // above the size at which columns are shared out
    utFloatGrid ratios(n, n, utFloatGrid::NoValue);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if ((c * 7 + r * 3) % 11)
                ratios.SetHeight(c, r, float(((c * 31 + r * 17) % 1000) / 999.0));
    cmMeshModel serial(n, n, n, n), threaded(n, n, n, n);
#ifdef _OPENMP
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    shpRatioShaper::ApplyProfile(shpProfileSCurve, &serial, &ratios);
    omp_set_num_threads(4);
    shpRatioShaper::ApplyProfile(shpProfileSCurve, &threaded, &ratios);
    omp_set_num_threads(saved);
#else
    shpRatioShaper::ApplyProfile(shpProfileSCurve, &serial, &ratios);
    shpRatioShaper::ApplyProfile(shpProfileSCurve, &threaded, &ratios);
#endif
    EXPECT_EQ(0, std::memcmp(serial.GetData(), threaded.GetData(), sizeof(float) * n * n));
}
