#pragma once
// A post processor read from a user's .pp file: the output that writes toolpath moves as the
// text of a machine file in the file's dialect. The constructor reads the file; a file that
// does not read is reported in a message box (the first error only; a SCRIPT line silently) and
// leaves the object with LoadFailed() set, which callers must test before writing through it.
//
// One object serves one run: Begin, moves and StartToolpath calls, End. The machine file is
// written in byte mode through an AtomicFile beside the target and put in place only when the
// whole file was written: a run that fails (a failed write, a stop line, a refused indexed
// toolpath, a failed split) leaves no partial file under the user's name, and End answers false.
// Long files are split into several (tape splitting), each committed when it is closed.

#include <array>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "output/mcPP_Variable.h"
#include "toolpaths/mcToolpathOutput.h"

class AtomicFile;
class utLineTokenizer;

class mcConfigPostProcessor : public mcToolpathOutput {
public:
    enum Section {
        HEADER,
        FOOTER,
        TOOLCHANGE,
        NEW_SEGMENT,
        ROTARY_A_INDEX,
        INITIAL_RAPID_MOVE,
        FIRST_RAPID_MOVE,
        RAPID_MOVE,
        FIRST_PLUNGE_MOVE,
        PLUNGE_MOVE,
        FIRST_FEED_MOVE,
        FEED_MOVE,
        RETRACT_MOVE,
        FEED_RATE_CHANGE,
        FIRST_CW_ARC_MOVE,
        CW_ARC_MOVE,
        FIRST_CCW_ARC_MOVE,
        CCW_ARC_MOVE,
        DWELL_MOVE,
        SectionCount
    };
    enum WrapAxis { WrapNone = 0, WrapX = 1, WrapY = 2 };
    // The longest section line with its line ending, and the longest rendered line ending or
    // substitution text; longer ones reject the file.
    static constexpr size_t kMaxLineText = 999;
    static constexpr size_t kMaxRenderedText = 99;

    explicit mcConfigPostProcessor(const std::string& path);
    ~mcConfigPostProcessor() override;
    mcConfigPostProcessor(const mcConfigPostProcessor&) = delete;
    mcConfigPostProcessor& operator=(const mcConfigPostProcessor&) = delete;

    bool LoadFailed() const { return m_loadFailed; }

    // mcToolpathOutput
    bool Supports(int32_t feature) override;
    bool Begin(mcToolpathInfo* info, mcToolpath* toolpath, utParameterList* parameters) override;
    int StartToolpath(mcToolpathInfo* info) override;
    bool Move(const mcOutputMove& move, bool firstRapid, const mcTool* tool) override;
    bool End() override;
    const char* GetDirectOutput() const override { return m_directOutput.empty() ? nullptr : m_directOutput.c_str(); }

    const std::string& GetRunExeAfter() const { return m_runExeAfter; }
    const std::string& GetPostName() const { return m_postName; }
    const std::string& GetFileExtension() const { return m_fileExtension; }
    bool IsOutputInMM() const { return m_outputInMM; }
    int GetLineNumberStart() const { return m_lineStart; }
    int GetLineNumberIncrement() const { return m_lineIncrement; }
    int GetLineNumberMaximum() const { return m_lineMaximum; }
    mcPP_Paragraph* GetSection(int section) const
    {
        return section >= 0 && section < SectionCount ? m_sections[size_t(section)].get() : nullptr;
    }
    int GetWrapAxis() const { return m_wrapAxis; }
    int GetTapeMaximum() const { return m_tapeMaximum; }
    int GetTapeTolerance() const { return m_tapeTolerance; }
    const std::string& GetTapeFormat() const { return m_tapeFormat; }
    int GetTapeFirstIndex() const { return m_tapeFirstIndex; }
    bool GetIndexOnFirstFile() const { return m_indexOnFirstFile; }
    const std::optional<std::string>& GetRunScriptAfter() const { return m_runScriptAfter; }
    mcPP_VariableRegistry& Variables() { return m_vars; }

    // The name of split file n: the folder of path, then format with the path's name (without
    // extension) for "%s" and n plus the first index for "%d" (with an optional 0 flag and
    // width); "%%" is a percent sign. None for no path, no format, a negative n, or a format with
    // any other conversion, a second "%s" or "%d", or a name that would leave the folder.
    std::optional<std::string> MakeSplitFileName(const std::string& path, const std::string& format, int n) const;
    // The clock DATE and TIME read; the system clock unless set.
    void SetClock(std::function<std::time_t()> clock) { m_clock = std::move(clock); }
    // The spindle speed as written, through SPINDLE_SPEED_RANGE when it is on.
    double MapSpindleSpeed(double speed) const;

private:
    // Reading
    bool ReadFile(const std::string& path);
    // The statement on the tokenizer's line, found by its keyword in any case; false for an
    // unknown one (reported) or one that does not read.
    bool ReadStatement(utLineTokenizer& tok, bool& lineRead);
    // The statements' readers, one for each keyword of ReadStatement's table; name is the keyword
    // as the table spells it, for the messages. BEGIN reads on through its section and sets
    // lineRead when it stopped on the next statement's line.
    using StatementReader = bool (mcConfigPostProcessor::*)(utLineTokenizer& tok, const char* name, bool& lineRead);
    bool ReadPostName(utLineTokenizer& tok, const char* name, bool& lineRead);
    bool ReadFileExtension(utLineTokenizer& tok, const char* name, bool& lineRead);
    bool ReadUnits(utLineTokenizer& tok, const char* name, bool& lineRead);
    bool ReadLineEnding(utLineTokenizer& tok, const char* name, bool& lineRead);
    bool ReadVar(utLineTokenizer& tok, const char* name, bool& lineRead);
    bool ReadSection(utLineTokenizer& tok, const char* name, bool& lineRead);
    bool RefuseScript(utLineTokenizer& tok, const char* name, bool& lineRead);
    bool ReadSpindleSpeedRange(utLineTokenizer& tok, const char* name, bool& lineRead);
    bool ReadTapeSplitting(utLineTokenizer& tok, const char* name, bool& lineRead);
    bool ReadRunScriptAfter(utLineTokenizer& tok, const char* name, bool& lineRead);
    bool ReadSubstitute(utLineTokenizer& tok, const char* name, bool& lineRead);
    template <WrapAxis Axis> bool ReadRotaryWrap(utLineTokenizer& tok, const char* name, bool& lineRead);
    // A line number, a YES or NO, or a text as written, into the field.
    template <int mcConfigPostProcessor::*Field>
    bool ReadLineNumberOf(utLineTokenizer& tok, const char* name, bool& lineRead);
    template <bool mcConfigPostProcessor::*Flag>
    bool ReadYesNoOf(utLineTokenizer& tok, const char* name, bool& lineRead);
    template <std::string mcConfigPostProcessor::*Field>
    bool ReadTextOf(utLineTokenizer& tok, const char* name, bool& lineRead);
    bool ParseLine(mcPP_Paragraph& paragraph, const std::string& text, utLineTokenizer* tok);
    enum RenderResult { RenderOk, RenderUnsplit, RenderTooLong };
    // Renders a LINE_ENDING or SUBSTITUTE value; a text too long is reported.
    RenderResult RenderValue(const std::string& text, std::string& rendered, utLineTokenizer& tok);
    void ReportError(const std::string& heading, const std::string& message, const utLineTokenizer* tok);
    bool CheckCount(utLineTokenizer& tok, const char* name, int count);
    // CheckCount, with the statement's usage shown (heading and example) after a wrong count.
    bool CheckCountShowingUsage(utLineTokenizer& tok, const char* name, int count, const char* usage,
                                const char* example);
    bool ReadYesNo(utLineTokenizer& tok, const char* name, bool& value);
    bool ReadLineNumber(utLineTokenizer& tok, const char* name, int& value);
    void ApplyWrapText();

    // Writing
    double Length(double jobValue) const;
    double WrapXY(double value, bool isWrapped) const;
    void SetToolpathValues(bool fileStart);
    bool OpenFile(const std::string& path);
    // Ends the open file; with last, puts it and every part before it in place.
    bool CloseFile(bool writeFooter, bool last);
    // Abandons the open file and the parts written before it: nothing under their names changes.
    void AbandonFiles();
    bool WriteSection(int section);
    bool Flush();
    bool MoveBody(const mcOutputMove& move, bool firstRapid);
    bool WriteMoveSection(int kind);
    bool WriteAsFeed();
    bool PositionChanged();
    bool ArcIsValid();
    bool ArcIsRoundAsWritten();
    bool HasDigit1To9(mcPP_MasterNumericVariable& v);
    bool SplitFile(const mcOutputMove& move, const double previous[3]);
    void Publish();
    void PublishFirstToolpath();
    bool Fail(const std::string& message);

    mcPP_VariableRegistry m_vars;
    std::array<std::unique_ptr<mcPP_Paragraph>, SectionCount> m_sections;
    bool m_loadFailed = true;
    std::string m_path;
    std::string m_postName = "No Description!";
    std::string m_fileExtension = "No Extension!";
    // Appended to every section line as read; without a LINE_ENDING statement the bytes CR LF
    // themselves, so that an unclosed bracket at a line's end is not closed by the ending's text.
    std::string m_lineEnding = "\r\n";
    std::string m_lineText; // a section line with the line ending, while it is parsed
    std::optional<std::string> m_substitute;
    int m_lineStart = 10;
    int m_lineIncrement = 1;
    int m_lineMaximum = 999999;
    bool m_printDirect = false;
    bool m_rapidPlungeToStartZ = true; // unless the file says NO
    bool m_rotarySupport = false;
    bool m_spindleRangeOn = false;
    double m_spindleRange[4] = {0, 0, 0, 0}; // output min, max, real min, max
    int m_wrapAxis = WrapNone;
    std::string m_wrapText;
    std::string m_directOutput;
    std::string m_runExeAfter;
    std::optional<std::string> m_runScriptAfter;
    int m_tapeMaximum = 0;
    int m_tapeTolerance = 0;
    std::string m_tapeFormat = "%s-%d";
    int m_tapeFirstIndex = 1;
    bool m_indexOnFirstFile = false;
    bool m_seenUnits = false, m_seenPostName = false, m_seenExtension = false;

    // The run
    mcToolpathInfo m_current;
    std::unique_ptr<AtomicFile> m_file;
    // The parts of a split run written so far, whole but not yet in place: they replace the files
    // under their names only when the last part is written too.
    std::vector<std::unique_ptr<AtomicFile>> m_finishedParts;
    std::string m_buffer; // written lines not yet handed to the file
    std::string m_outputPath;
    utParameterList* m_parameters = nullptr;
    std::function<std::time_t()> m_clock;
    int m_filesBefore = 0;
    int m_toolpathsBegun = 0;
    int m_linesInFile = 0;
    int m_movesInToolpath = 0;
    int m_kind = 9;
    int m_previousKind = 7;
    std::string m_lastText[4]; // X, Y, Z, A
    double m_circumference = 0.0;
    double m_wrapZOffset = 0.0;
    double m_lastJob[3] = {0, 0, 0}; // the last move's end, job units
    bool m_splitting = true;
    bool m_runFailed = false;
    double m_previousToolpathTool = 0.0; // the tool of the toolpath before the current one
    // The variables every move touches, looked up once.
    mcPP_MasterNumericVariable* m_xVar;
    mcPP_MasterNumericVariable* m_yVar;
    mcPP_MasterNumericVariable* m_zVar;
    mcPP_MasterNumericVariable* m_aVar;
    mcPP_MasterNumericVariable* m_feedVar;
    mcPP_MasterNumericVariable* m_lineVar;
    mcPP_MasterNumericVariable* m_dwellVar;
    // The arc variables: start X, Y; mid X, Y; mid increments; centre increments I, J; centre
    // X, Y; radius; sweep.
    std::array<mcPP_MasterNumericVariable*, 12> m_arcVars;
};

// The path of one of the program's own post processors, "<name>.pp" in the PostP folder of the
// program's resources; empty when none is there.
std::string mcOwnPostProcessorPath(const std::string& name);
