#pragma once
// The plain rules of fluting toolpaths: how many passes a flute is cut in, how densely its ramps
// are sampled, and how long its ramps are. Lengths are in the job's units.

#include <optional>

class mcFlutingParameterData;

// The tolerance of flute work: 0.001 mm or 0.00004 inch.
double FluteTolerance(bool inchJob);

// n = whole part of |cutDepth| / stepdown, one more when the rest exceeds 0.05 x stepdown, at
// least 1 (also for a stepdown that is not above 0).
int FlutePassCount(double cutDepth, double stepdown);

// Samples are about 10 x tolerance apart.
double FluteSampleSpacing(double tolerance);
// Most samples of one section: 1000, or 50 along a single straight span.
int FluteMostSamples(bool singleStraightSpan);
// distance / (10 x tolerance), whole part, kept within 10 and FluteMostSamples.
int FluteSampleCount(double distance, double tolerance, bool singleStraightSpan);

// The ramp length of a flute along a vector of length L: the whole vector for FluteType 0; else
// L x RampRatio (halved for FluteType 2, which ramps at each end) or RampLength, at most L.
double FluteRampLength(const mcFlutingParameterData& record, double length);

// A ramped flute given by ratio needs 0 < RampRatio <= 1 (message 706 otherwise).
bool FluteRampRatioValid(const mcFlutingParameterData& record);

// The ratio spin (percent): one up for a delta of 0 or below, one down otherwise; nullopt when
// the result leaves 1..100 (the field keeps its value).
std::optional<int> StepFluteRatio(int percent, int delta);
