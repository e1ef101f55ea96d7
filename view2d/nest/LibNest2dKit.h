#pragma once
// The nesting kit on libnest2d: the call protocol of nestKit.h kept over one libnest2d run with
// the no-fit-polygon placer and first-fit selection. The parts are asked for their geometry through
// the part callback (only each part's outer contour is used: libnest2d places no part inside
// another's hole), each outlined sheet through the sheet callback, every copy becomes one item,
// rotations are the multiples of the part's step below 360, and the distance between parts is the
// tool's diameter plus the clearance. Each bin libnest2d fills is reported as one sheet.
//
// libnest2d's headers stay inside view2d/nest/, which compiles as C++17 (they do not compile as
// C++20). Mirroring and part-in-part are taken and stored but do nothing.

#include <memory>

#include "view2d/nestKit.h"

class LibNest2dKit : public INestKit {
public:
    LibNest2dKit();
    ~LibNest2dKit() override;
    LibNest2dKit(const LibNest2dKit&) = delete;
    LibNest2dKit& operator=(const LibNest2dKit&) = delete;

    // The program's kit.
    static LibNest2dKit& Program();

    // Placement on all processors (the default) or one; the quality of the placer's search, 0 the
    // quickest to 1 the most thorough.
    void SetParallel(bool parallel);
    void SetAccuracy(float accuracy);
    float GetAccuracy() const;

    int NOpenNestLib(const char* temporaryFolder, int mode, nestErrorCallback error) override;
    int NCloseNestLib() override;
    int NStartSettingCallBacks() override;
    int NSetProgressFunctionCB(nestProgressCallback callback) override;
    int NSetNewPartGeomHandleCB(nestGeometryCallback callback) override;
    int NSetNewSheetGeomHandleCB(nestGeometryCallback callback) override;
    int NSetNestedSheetResultCB(nestSheetResultCallback callback) override;
    int NSetNestedOrderResultCB(nestOrderResultCallback callback) override;
    int NEndSettingCallBacks() override;
    int NStartSetParams() override;
    int NSetResolution(double resolution) override;
    int NSetPartDistType(int type) override;
    int NSetCutterDiameter(double diameter) override;
    int NSetClearance(double clearance) override;
    int NSetFitPartInPart(int partInPart, int secondPartInPart) override;
    int NEndSetParam() override;
    int NStartNewPartList() override;
    int NAddPartInfo(const char* id, int quantity, int maximumQuantity, int flag, double width, double height,
                     double rotationStep, char kind, int callerValue, int two, int zero, int mirrorAllowed) override;
    int NEndNewPartList() override;
    int NStartNestOrder() override;
    int NAddSheetInfo(const char* name, int id, int one, int rectangle, double width, double height, int zero, double a,
                      double b, double c, double d, int corner, char direction, char passed, int oneAgain,
                      double borderGap, int zeroA, int zeroB) override;
    int NNestOrder() override;
    int NInqFitPartInPart(int* value) override;
    int NDwgGeomStart() override;
    int NDwgProfsStart(int kind) override;
    int NDwgClosedProfStart(int kind) override;
    int NDwgAddLine(double x1, double y1, double x2, double y2) override;
    int NDwgClosedProfEnd() override;
    int NDwgProfsEnd() override;
    int NDwgGeomEnd() override;
    int NInqNextPartType(char* buffer, int size) override;
    int NInqNestedParameters() override;
    int NInqNestedSheet(int* partTypes) override;
    int NInqNestedPartType(int type, char* name, int size, int* count) override;
    int NInqNestedInstance(int type, int instance, double values[9]) override;

private:
    struct State;
    std::unique_ptr<State> m;
};
