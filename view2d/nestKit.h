#pragma once
// The nesting kit's call protocol: every call the nesting job makes, by the kit's own names and
// arguments, so that the job reads call for call as the protocol does. The kit calls back into the
// program synchronously from inside its calls (geometry, progress and sheet results during
// NNestOrder, errors from any call) through plain functions: the callbacks carry no context.
// Every call answers non-zero for success unless said. Texts the kit writes come with the size of
// the caller's buffer; a text that does not fit is refused (0), never cut.
//
// Kept to C++17: the kit behind it (view2d/nest/) compiles as C++17.

// code, kind (3 fatal and shown, 4 shown), number, text -> 1
using nestErrorCallback = int (*)(int code, int kind, int number, const char* text);
// kind, text -> 0 cancels the run
using nestProgressCallback = int (*)(int kind, const char* text);
// a part's id text or a sheet's name -> 1 once its geometry was sent
using nestGeometryCallback = int (*)(const char* name);
// the number of identical sheets laid out as the one now readable
using nestSheetResultCallback = int (*)(int copies);
using nestOrderResultCallback = int (*)();

class INestKit {
public:
    virtual ~INestKit() = default;

    virtual int NOpenNestLib(const char* temporaryFolder, int mode, nestErrorCallback error) = 0;
    virtual int NCloseNestLib() = 0;

    virtual int NStartSettingCallBacks() = 0;
    virtual int NSetProgressFunctionCB(nestProgressCallback callback) = 0;
    virtual int NSetNewPartGeomHandleCB(nestGeometryCallback callback) = 0;
    virtual int NSetNewSheetGeomHandleCB(nestGeometryCallback callback) = 0;
    virtual int NSetNestedSheetResultCB(nestSheetResultCallback callback) = 0;
    virtual int NSetNestedOrderResultCB(nestOrderResultCallback callback) = 0;
    virtual int NEndSettingCallBacks() = 0;

    virtual int NStartSetParams() = 0;
    virtual int NSetResolution(double resolution) = 0;
    virtual int NSetPartDistType(int type) = 0;
    virtual int NSetCutterDiameter(double diameter) = 0;
    virtual int NSetClearance(double clearance) = 0;
    virtual int NSetFitPartInPart(int partInPart, int secondPartInPart) = 0;
    virtual int NEndSetParam() = 0;

    virtual int NStartNewPartList() = 0;
    virtual int NAddPartInfo(const char* id, int quantity, int maximumQuantity, int flag, double width, double height,
                             double rotationStep, char kind, int callerValue, int two, int zero, int mirrorAllowed) = 0;
    virtual int NEndNewPartList() = 0;

    virtual int NStartNestOrder() = 0;
    virtual int NAddSheetInfo(const char* name, int id, int one, int rectangle, double width, double height, int zero,
                              double a, double b, double c, double d, int corner, char direction, char passed,
                              int oneAgain, double borderGap, int zeroA, int zeroB) = 0;
    virtual int NNestOrder() = 0;

    // While the part geometry callback runs: 1 when every contour of the part is wanted (its holes
    // may take other parts), else only its outer one.
    virtual int NInqFitPartInPart(int* value) = 0;
    // The geometry of the part or sheet the kit asked for: profiles of closed polylines.
    virtual int NDwgGeomStart() = 0;
    virtual int NDwgProfsStart(int kind) = 0;
    virtual int NDwgClosedProfStart(int kind) = 0;
    virtual int NDwgAddLine(double x1, double y1, double x2, double y2) = 0;
    virtual int NDwgClosedProfEnd() = 0;
    virtual int NDwgProfsEnd() = 0;
    virtual int NDwgGeomEnd() = 0;

    // While progress of kind 19 is reported: the id text of the part type it names, perhaps led by
    // "Mirror".
    virtual int NInqNextPartType(char* buffer, int size) = 0;
    // While a sheet result is reported: the layout's parameters (unused here), the number of part
    // types it holds, each type's id text and instance count (types from 1), and each instance's
    // nine values (from 1): two values, X, Y, two values, angle in degrees, mirrored flag, one value.
    virtual int NInqNestedParameters() = 0;
    virtual int NInqNestedSheet(int* partTypes) = 0;
    virtual int NInqNestedPartType(int type, char* name, int size, int* count) = 0;
    virtual int NInqNestedInstance(int type, int instance, double values[9]) = 0;
};
