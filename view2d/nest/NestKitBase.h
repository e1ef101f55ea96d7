#pragma once
// What every nesting kit of the program shares: the call protocol of nestKit.h kept as plain
// records (callbacks, parameters, part types, sheets), the geometry the program sends as closed
// polylines, and the answers to the inquiries about one nested sheet. A kit derives from it and
// does the nesting itself in RunNesting, during NNestOrder.

#include <string>
#include <vector>

#include "view2d/nestKit.h"

class NestKitBase : public INestKit {
public:
    struct Point {
        double x = 0, y = 0;
        bool operator==(const Point& o) const { return x == o.x && y == o.y; }
        bool operator!=(const Point& o) const { return !(*this == o); }
    };
    using Profile = std::vector<Point>; // closed, the first point not repeated

    struct PartType {
        std::string id;
        int quantity = 0;
        double width = 0, height = 0;
        double rotationStep = 360;
        bool mirrorAllowed = false;
    };
    struct SheetType {
        std::string name;
        bool rectangle = true;
        double width = 0, height = 0;
        int corner = 1;       // 1 lower left, 2 lower right, 3 upper right, 4 upper left
        char direction = 'X'; // the axis filled first
        double borderGap = 0;
    };
    struct Instance {
        double x = 0, y = 0, angle = 0;
        bool mirrored = false;
    };
    struct NestedType {
        std::size_t part = 0;
        std::vector<Instance> instances;
    };

    NestKitBase();
    ~NestKitBase() override;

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

protected:
    // The nesting itself: 1 when it ran to its end (the sheets reported), 0 when it failed or was
    // cancelled. Exceptions are caught by NNestOrder and reported as a general error.
    virtual int RunNesting() = 0;
    // Whether the part geometry callback should send every contour (holes included).
    virtual bool WantsHoles() const { return false; }

    // The closed profiles the program sends for a part type or the sheet (false: the callback
    // refused or is missing).
    bool ReadPartGeometry(std::size_t part, std::vector<Profile>& profiles);
    bool ReadSheetGeometry(const SheetType& sheet, std::vector<Profile>& profiles);
    // A general error (the current part cleared) or one for a part type.
    void Error(int code, const std::string& text);
    void PartError(std::size_t part, int code, const std::string& text);
    // One placed part of the run (kind 1): false when the user cancelled.
    bool Placed();
    // One sheet's layout, answered through the inquiries while the program reads it: false when
    // the program refused it.
    bool ReportSheet(std::vector<NestedType> layout);

    double CutterDiameter() const { return m_cutterDiameter; }
    double Clearance() const { return m_clearance; }
    double Resolution() const { return m_resolution; }
    bool PartInPart() const { return m_partInPart != 0; }
    const std::vector<PartType>& Parts() const { return m_parts; }
    const std::vector<SheetType>& Sheets() const { return m_sheets; }

private:
    nestErrorCallback m_error = nullptr;
    nestProgressCallback m_progress = nullptr;
    nestGeometryCallback m_partGeometry = nullptr;
    nestGeometryCallback m_sheetGeometry = nullptr;
    nestSheetResultCallback m_sheetResult = nullptr;

    double m_cutterDiameter = 0, m_clearance = 0, m_resolution = 0;
    int m_partInPart = 0;
    std::vector<PartType> m_parts;
    std::vector<SheetType> m_sheets;

    std::vector<Profile> m_profiles; // the geometry being sent
    Profile m_profile;

    std::string m_nextPartType;
    std::vector<NestedType> m_layout;
};
