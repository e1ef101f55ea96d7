/*
 * Stands in for the nesting library behind INestKit, so that a nesting job can be tested by
 * comparing text. Nearly every method formats its arguments and passes them to Log, which appends
 * the line and picks the answer. The registration calls also keep the job's callbacks in public
 * fields, and the script uses those once NNestOrder runs. Before a sheet result is reported, the
 * test or script fills sheet, which the nested inquiry calls then read back. Callbacks must
 * therefore be registered before the script calls them.
 */
#pragma once
// A nesting kit that records every call as a line of text ("NSetClearance(0.5)") and, during
// NNestOrder, replays a script that calls the job back as a kit would: geometry requests,
// progress, sheet results and errors. Calls named in `failing` answer 0; the inquiry calls answer
// from the fields below. The kit of nesting jobs for its lifetime.

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "view2d/nestJob.h"

namespace testsupport {

class RecordingNestKit : public INestKit {
public:
    // UseKit hands back the kit that was in use, and the destructor reinstates it. Kits that
    // overlap must be destroyed in reverse order, or a kit already gone would be put back.
    RecordingNestKit() : m_replaced(nestJob::UseKit(this)) {}
    ~RecordingNestKit() override { nestJob::UseKit(m_replaced); }
    // A copy would reinstate the replaced kit from its own destructor, while the original is still
    // meant to be in use.
    RecordingNestKit(const RecordingNestKit&) = delete;
    RecordingNestKit& operator=(const RecordingNestKit&) = delete;

    struct NestedType {
        std::string name;
        std::vector<std::vector<double>> instances; // nine values each
    };

    std::vector<std::string> calls;
    // Holds bare method names, such as NSetClearance without brackets. A failing call is still
    // recorded, and what it stores or writes out is still done.
    std::set<std::string> failing;
    // Receives the kit itself, so it can change sheet or nextPartType between one callback and the
    // next.
    std::function<void(RecordingNestKit&)> script; // run inside NNestOrder
    int fitPartInPart = 1;
    std::string nextPartType;
    std::vector<NestedType> sheet; // the layout a sheet result reads

    // The callbacks the job registered.
    nestErrorCallback error = nullptr;
    nestProgressCallback progress = nullptr;
    nestGeometryCallback partGeometry = nullptr;
    nestGeometryCallback sheetGeometry = nullptr;
    nestSheetResultCallback sheetResult = nullptr;
    nestOrderResultCallback orderResult = nullptr;

    // The calls since the last Take, and forgets them.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    // The first argument is left out of the record; only the mode is written.
    int NOpenNestLib(const char*, int mode, nestErrorCallback callback) override
    {
        // Stored before the answer is chosen, so the callback is there even when this call is set
        // to fail.
        error = callback;
        return Log("NOpenNestLib", std::to_string(mode));
    }
    int NCloseNestLib() override { return Log("NCloseNestLib", ""); }
    int NStartSettingCallBacks() override { return Log("NStartSettingCallBacks", ""); }
    int NSetProgressFunctionCB(nestProgressCallback callback) override
    {
        progress = callback;
        return Log("NSetProgressFunctionCB", "");
    }
    int NSetNewPartGeomHandleCB(nestGeometryCallback callback) override
    {
        partGeometry = callback;
        return Log("NSetNewPartGeomHandleCB", "");
    }
    int NSetNewSheetGeomHandleCB(nestGeometryCallback callback) override
    {
        sheetGeometry = callback;
        return Log("NSetNewSheetGeomHandleCB", "");
    }
    int NSetNestedSheetResultCB(nestSheetResultCallback callback) override
    {
        sheetResult = callback;
        return Log("NSetNestedSheetResultCB", "");
    }
    int NSetNestedOrderResultCB(nestOrderResultCallback callback) override
    {
        orderResult = callback;
        return Log("NSetNestedOrderResultCB", "");
    }
    int NEndSettingCallBacks() override { return Log("NEndSettingCallBacks", ""); }
    int NStartSetParams() override { return Log("NStartSetParams", ""); }
    int NSetResolution(double value) override { return Log("NSetResolution", Number(value)); }
    int NSetPartDistType(int type) override { return Log("NSetPartDistType", std::to_string(type)); }
    int NSetCutterDiameter(double value) override { return Log("NSetCutterDiameter", Number(value)); }
    int NSetClearance(double value) override { return Log("NSetClearance", Number(value)); }
    int NSetFitPartInPart(int a, int b) override
    {
        return Log("NSetFitPartInPart", std::to_string(a) + ", " + std::to_string(b));
    }
    int NEndSetParam() override { return Log("NEndSetParam", ""); }
    int NStartNewPartList() override { return Log("NStartNewPartList", ""); }
    int NAddPartInfo(const char* id, int quantity, int maximum, int flag, double width, double height, double rotation,
                     char kind, int caller, int two, int zero, int mirror) override
    {
        // All twelve arguments are written in the order passed, with kind as its character and not
        // its number. Adding or reordering one changes the text that tests compare.
        return Log("NAddPartInfo", std::string(id) + ", " + std::to_string(quantity) + ", " + std::to_string(maximum) +
                                       ", " + std::to_string(flag) + ", " + Number(width) + ", " + Number(height) +
                                       ", " + Number(rotation) + ", " + std::string(1, kind) + ", " +
                                       std::to_string(caller) + ", " + std::to_string(two) + ", " +
                                       std::to_string(zero) + ", " + std::to_string(mirror));
    }
    int NEndNewPartList() override { return Log("NEndNewPartList", ""); }
    int NStartNestOrder() override { return Log("NStartNestOrder", ""); }
    int NAddSheetInfo(const char* name, int id, int one, int rectangle, double width, double height, int, double,
                      double, double, double, int corner, char direction, char passed, int, double gap, int,
                      int) override
    {
        // Only the named parameters are written, so a change in the unnamed ones does not show in
        // the record. Direction and passed are run together: 'L' and 'Y' give LY.
        return Log("NAddSheetInfo", std::string(name) + ", " + std::to_string(id) + ", " + std::to_string(one) + ", " +
                                        std::to_string(rectangle) + ", " + Number(width) + ", " + Number(height) +
                                        ", corner " + std::to_string(corner) + ", " + std::string(1, direction) +
                                        std::string(1, passed) + ", gap " + Number(gap));
    }
    int NNestOrder() override
    {
        // Logged before the script runs, so this line comes ahead of all calls the script causes.
        // The answer is fixed here too, and nothing the script does alters it.
        const int answer = Log("NNestOrder", "");
        // An order set to fail returns 0 without calling the job back.
        if (answer && script)
            script(*this);
        return answer;
    }
    int NInqFitPartInPart(int* value) override
    {
        *value = fitPartInPart;
        return Log("NInqFitPartInPart", "");
    }
    int NDwgGeomStart() override { return Log("NDwgGeomStart", ""); }
    int NDwgProfsStart(int kind) override { return Log("NDwgProfsStart", std::to_string(kind)); }
    int NDwgClosedProfStart(int kind) override { return Log("NDwgClosedProfStart", std::to_string(kind)); }
    int NDwgAddLine(double x1, double y1, double x2, double y2) override
    {
        return Log("NDwgAddLine", Number(x1) + ", " + Number(y1) + ", " + Number(x2) + ", " + Number(y2));
    }
    int NDwgClosedProfEnd() override { return Log("NDwgClosedProfEnd", ""); }
    int NDwgProfsEnd() override { return Log("NDwgProfsEnd", ""); }
    int NDwgGeomEnd() override { return Log("NDwgGeomEnd", ""); }
    int NInqNextPartType(char* buffer, int size) override
    {
        // The buffer must also hold the closing zero: a name of 7 characters needs a size of 8. A
        // name that doesn't fit answers 0, leaves the buffer untouched and records nothing.
        if (int(nextPartType.size()) >= size)
            return 0;
        // The extra byte copies the closing zero.
        std::memcpy(buffer, nextPartType.c_str(), nextPartType.size() + 1);
        return Log("NInqNextPartType", "");
    }
    int NInqNestedParameters() override { return Log("NInqNestedParameters", ""); }
    int NInqNestedSheet(int* partTypes) override
    {
        *partTypes = static_cast<int>(sheet.size());
        return Log("NInqNestedSheet", "");
    }
    int NInqNestedPartType(int type, char* name, int size, int* count) override
    {
        // Types are numbered from 1, so type 1 reads sheet[0]. The range tests must stay ahead of
        // the name test, which indexes the sheet; a type of 0 would otherwise read before its
        // start. A refusal here isn't recorded.
        if (type < 1 || type > int(sheet.size()) || int(sheet[type - 1].name.size()) >= size)
            return 0;
        std::memcpy(name, sheet[type - 1].name.c_str(), sheet[type - 1].name.size() + 1);
        *count = static_cast<int>(sheet[type - 1].instances.size());
        return Log("NInqNestedPartType", std::to_string(type));
    }
    int NInqNestedInstance(int type, int instance, double values[9]) override
    {
        // Instances count from 1 as types do, and the type is checked first because the instance
        // test indexes by it.
        if (type < 1 || type > int(sheet.size()) || instance < 1 || instance > int(sheet[type - 1].instances.size()))
            return 0;
        const std::vector<double>& from = sheet[type - 1].instances[instance - 1];
        // A row with fewer than nine values is filled up with zeros, and values past the ninth are
        // ignored.
        for (int i = 0; i < 9; ++i)
            values[i] = i < int(from.size()) ? from[i] : 0.0;
        return Log("NInqNestedInstance", std::to_string(type) + ", " + std::to_string(instance));
    }

    // Nine values of a placement at (x, y), turned by the angle, mirrored or not.
    static std::vector<double> Placement(double x, double y, double angle = 0, bool mirrored = false)
    {
        // The position goes in places 2 and 3, the angle in 6 and the mirror flag in 7, counted
        // from 0. Placement(10, 20, 90, true) gives 0, 0, 10, 20, 0, 0, 90, 1, 0. The angle is
        // passed on without conversion.
        return {0, 0, x, y, 0, 0, angle, mirrored ? 1.0 : 0.0, 0};
    }

private:
    static std::string Number(double value)
    {
        char buffer[64];
        // Twelve significant digits without trailing zeros keep expected lines short: 100.0
        // becomes 100, and 0.1 + 0.2 becomes 0.3 in spite of its rounding error. The longest
        // result is far below 64 characters.
        std::snprintf(buffer, sizeof buffer, "%.12g", value);
        return buffer;
    }
    int Log(const char* name, const std::string& arguments)
    {
        // Recorded before failing is looked up, so a test also sees the call that was refused.
        // With no arguments the line ends in empty brackets, as in NEndSetParam().
        calls.push_back(std::string(name) + "(" + arguments + ")");
        return failing.count(name) ? 0 : 1;
    }

    // Not owned; it has to outlive this object, since the destructor hands it back to nestJob.
    INestKit* m_replaced;
};

} // namespace testsupport
