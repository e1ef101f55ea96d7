#pragma once
// A hand-built toolpath for the examples, the output tests and the output benchmarks: a
// rectangle with rounded corners, its lower left corner at the origin, cut at each depth in
// turn (a rapid to the start above it, a plunge, the loop of feeds and corner arcs; a plunge to
// the next depth; a retract at the end). Passes alternate their direction, anticlockwise first,
// so that the toolpath holds arcs of both senses. Millimetres; a 6 mm end mill, tool 1, feed
// 1200 and plunge 300 mm/min at 18000 rpm.

#include <memory>
#include <string>
#include <vector>

class mcToolpath;

std::unique_ptr<mcToolpath> mcMakeRoundedRectangleToolpath(const std::string& name, double width, double height,
                                                           double radius, const std::vector<double>& depths);
