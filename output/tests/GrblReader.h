#pragma once
// A reader of machine files as Grbl 1.1 takes them, since no Grbl simulator is packaged: the
// words and commands of its default build, its modal groups, its pre-parser (blanks and comments
// dropped, at most 79 characters kept a line) and the checks of its block parser that a program
// from a post processor can trip: an unsupported command or letter, a word twice, two commands
// of one modal group, a negative or too large value, a value word no command uses, a feed
// without a feed rate, a dwell without P, an arc without its offsets or whose end lies off its
// circle (beyond 0.005 mm and 0.1 % of the radius, or 0.5 mm). The first refused line ends the
// reading, as Grbl stops a streamed program at its first error.

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace grbl {

struct Reading {
    int refusedLine = 0; // from 1; 0 when every line was taken
    std::string refusal; // why, in the words of Grbl's error list
    std::string refusedText;
    int rapids = 0, feeds = 0, arcs = 0, dwells = 0, pauses = 0, spindleStarts = 0;
    double z = 0; // where the tool is left, in millimetres
    std::vector<double> zAtPauses;
};

namespace detail {

struct Word {
    char letter;
    double value;
};

// Grbl's number form: an optional sign, digits and at most one point, no exponent.
inline bool ReadNumber(const std::string& line, size_t& i, double& value)
{
    const size_t start = i;
    if (i < line.size() && (line[i] == '-' || line[i] == '+'))
        ++i;
    bool digits = false, point = false;
    for (; i < line.size(); ++i) {
        if (line[i] >= '0' && line[i] <= '9')
            digits = true;
        else if (line[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digits)
        return false;
    value = std::strtod(line.substr(start, i - start).c_str(), nullptr);
    return true;
}

// The modal group of a G command Grbl knows (by ten times its number), or -1.
inline int GGroup(int g10)
{
    switch (g10) {
    case 40:
    case 100:
    case 280:
    case 281:
    case 300:
    case 301:
    case 530:
    case 920:
    case 921: return 0;
    case 0:
    case 10:
    case 20:
    case 30:
    case 382:
    case 383:
    case 384:
    case 385:
    case 800: return 1;
    case 170:
    case 180:
    case 190: return 2;
    case 900:
    case 910: return 3;
    case 911: return 4;
    case 930:
    case 940: return 5;
    case 200:
    case 210: return 6;
    case 400: return 7;
    case 431:
    case 490: return 8;
    case 540:
    case 550:
    case 560:
    case 570:
    case 580:
    case 590: return 12;
    case 610: return 13;
    default: return -1;
    }
}

// The modal group of an M command of Grbl's default build (no M7, no M56), or -1.
inline int MGroup(int m)
{
    switch (m) {
    case 0:
    case 1:
    case 2:
    case 30: return 0;
    case 3:
    case 4:
    case 5: return 1;
    case 8:
    case 9: return 2;
    default: return -1;
    }
}

} // namespace detail

inline Reading Read(const std::string& text)
{
    using detail::Word;
    Reading r;
    double pos[3] = {0, 0, 0}; // millimetres
    bool inches = false, incremental = false, feedSet = false;
    int motion = 0; // G0 to G3, 80, or a probe's 382 to 385
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    auto refuse = [&r, &number, &raw](const std::string& why) {
        r.refusedLine = number;
        r.refusal = why;
        r.refusedText = raw;
        return r;
    };
    while (std::getline(in, raw)) {
        ++number;
        // The pre-parser: blanks, control characters and comments go; letters are upper-cased.
        std::string line;
        bool comment = false;
        for (char c : raw) {
            if (comment) {
                comment = c != ')';
                continue;
            }
            if (c == '(')
                comment = true;
            else if (c == ';')
                break;
            else if (static_cast<unsigned char>(c) > ' ')
                line.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
        }
        if (line.size() > 79)
            return refuse("Max characters per line exceeded");
        if (line.empty())
            continue;
        if (line[0] == '$')
            return refuse("Grbl system command in a program");

        std::vector<Word> words;
        for (size_t i = 0; i < line.size();) {
            const char letter = line[i++];
            if (letter < 'A' || letter > 'Z')
                return refuse("Expected command letter");
            double value = 0;
            if (!detail::ReadNumber(line, i, value))
                return refuse("Bad number format");
            words.push_back({letter, value});
        }
        std::map<char, double> values;
        int groupsG[16] = {}, groupsM[4] = {};
        int nonModal = -1, newMotion = -1;
        bool pause = false, spindleStart = false;
        for (const Word& w : words) {
            if (w.letter == 'G') {
                const int g10 = int(std::lround(w.value * 10));
                if (std::fabs(w.value * 10 - g10) > 1e-6)
                    return refuse("Unsupported or invalid g-code command");
                const int group = detail::GGroup(g10);
                if (group < 0)
                    return refuse("Unsupported or invalid g-code command");
                if (groupsG[group]++)
                    return refuse("More than one g-code command from same modal group found in block");
                if (group == 0)
                    nonModal = g10;
                else if (group == 1)
                    newMotion = g10 % 10 == 0 ? g10 / 10 : g10;
                else if (group == 6)
                    inches = g10 == 200;
                else if (group == 3)
                    incremental = g10 == 910;
                else if (group == 5 && g10 == 930)
                    return refuse("Inverse time feed rate is not used by these files");
            } else if (w.letter == 'M') {
                if (w.value != std::floor(w.value))
                    return refuse("Unsupported or invalid g-code command");
                const int group = detail::MGroup(int(w.value));
                if (group < 0)
                    return refuse("Unsupported or invalid g-code command");
                if (groupsM[group]++)
                    return refuse("More than one g-code command from same modal group found in block");
                pause = pause || w.value == 0 || w.value == 1;
                spindleStart = spindleStart || w.value == 3 || w.value == 4;
            } else if (std::string("FIJKLNPRSTXYZ").find(w.letter) != std::string::npos) {
                if (values.count(w.letter))
                    return refuse("Repeated g-code word found in block");
                if (w.value < 0 && std::string("FNPST").find(w.letter) != std::string::npos)
                    return refuse("Negative value received for an expected positive value");
                if (w.letter == 'T' && w.value > 255)
                    return refuse("Tool number greater than max supported value");
                if (w.letter == 'N' && w.value > 9999999)
                    return refuse("Line number value not within range of valid values");
                values[w.letter] = w.value;
            } else {
                return refuse("Unsupported or invalid g-code command");
            }
        }
        const double unit = inches ? 25.4 : 1.0;
        if (values.count('F'))
            feedSet = values['F'] > 0;
        const bool axes = values.count('X') || values.count('Y') || values.count('Z');
        if (newMotion >= 0)
            motion = newMotion;
        const bool moves = axes && nonModal < 0 && motion != 80;
        if (nonModal == 40) {
            if (!values.count('P'))
                return refuse("A G-code command implicitly or explicitly requires a value word in the block");
            values.erase('P');
            ++r.dwells;
        }
        if (axes && nonModal < 0 && motion == 80)
            return refuse("Motion mode G80 cannot take axis words");
        if (moves && motion != 0 && !feedSet)
            return refuse("Feed rate has not yet been set or is undefined");
        double target[3] = {pos[0], pos[1], pos[2]};
        const char axisLetters[3] = {'X', 'Y', 'Z'};
        for (int a = 0; a < 3; ++a)
            if (values.count(axisLetters[a]))
                target[a] = (incremental ? pos[a] : 0) + values[axisLetters[a]] * unit;
        if (moves && (motion == 2 || motion == 3)) {
            if (!values.count('X') && !values.count('Y'))
                return refuse("No axis words found in block for g-code command or current modal state");
            if (values.count('R'))
                return refuse("Arcs by radius are not used by these files");
            if (!values.count('I') && !values.count('J'))
                return refuse("Offset words missing for the arc in the selected plane");
            const double i = values.count('I') ? values['I'] * unit : 0, j = values.count('J') ? values['J'] * unit : 0;
            const double radius = std::hypot(i, j);
            const double toEnd = std::hypot(target[0] - pos[0] - i, target[1] - pos[1] - j);
            const double delta = std::fabs(toEnd - radius);
            if (delta > 0.005 && (delta > 0.5 || delta > 0.001 * radius))
                return refuse("Motion command target is invalid (arc end off its circle)");
            values.erase('I');
            values.erase('J');
            ++r.arcs;
        } else if (moves) {
            (motion == 0 ? r.rapids : r.feeds)++;
        }
        for (char used : {'X', 'Y', 'Z', 'F', 'N', 'S', 'T'})
            values.erase(used);
        if (!values.empty())
            return refuse(std::string("Unused value words found in block: ") + values.begin()->first);
        if (moves)
            for (int a = 0; a < 3; ++a)
                pos[a] = target[a];
        if (pause) {
            ++r.pauses;
            r.zAtPauses.push_back(pos[2]);
        }
        r.spindleStarts += spindleStart ? 1 : 0;
    }
    r.z = pos[2];
    return r;
}

} // namespace grbl
