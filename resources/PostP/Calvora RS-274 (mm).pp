+ Calvora RS-274 (mm): plain RS-274 for routers and mills, as LinuxCNC reads it.
+ The tool goes up to the job's home height before each tool change and at the end; after a
+ change (M6) the new tool's length offset is taken up with G43 H and the tool number.
+ Coordinates are written only when they change; arcs go out as G2 (clockwise) and G3 with
+ I and J measured from the arc's start. Names go into comments with ( and ) turned into
+ [ and ], so that a name cannot close its comment early. Dwells (at the bottom of each
+ drilling peck) go out as G4 with P in seconds.

POST_NAME = "Calvora RS-274 (mm)"
FILE_EXTENSION = "nc"
UNITS = MM
LINE_ENDING = "[13][10]"
SUBSTITUTE = "([91])[93]"

VAR SPINDLE_SPEED = [S|A|S|1.0]
VAR FEED_RATE = [F|C| F|1.0]
VAR X_POSITION = [X|C| X|1.3]
VAR Y_POSITION = [Y|C| Y|1.3]
VAR Z_POSITION = [Z|C| Z|1.3]
VAR X_HOME_POSITION = [XH|A|X|1.3]
VAR Y_HOME_POSITION = [YH|A|Y|1.3]
VAR Z_HOME_POSITION = [ZH|A|Z|1.3]
VAR SAFE_Z_HEIGHT = [SAFEZ|A|Z|1.3]
VAR ARC_CENTRE_I_INC_POSITION = [I|A| I|1.3]
VAR ARC_CENTRE_J_INC_POSITION = [J|A| J|1.3]
VAR TOOL_NUMBER = [T|A||1.0]
VAR DWELL_TIME = [DWELL|A||1.2]

begin HEADER
"([TOOLPATH_NAME])"
"([TP_FILENAME][TP_EXT])"
"(Tool: [TOOLNAME])"
"G21 G90 G17"
"G0 [ZH]"
"T[T] M6"
"G43 H[T]"
"[S] M3"

begin TOOLCHANGE
"M5"
"G0 [ZH]"
"([TOOLPATH_NAME])"
"(Tool: [TOOLNAME])"
"T[T] M6"
"G43 H[T]"
"[S] M3"

begin NEW_SEGMENT
"([TOOLPATH_NAME])"
"[S] M3"

begin RAPID_MOVE
"G0[X][Y][Z]"

begin RETRACT_MOVE
"G0[X][Y][Z]"

begin FEED_MOVE
"G1[X][Y][Z][F]"

begin PLUNGE_MOVE
"G1[X][Y][Z][F]"

begin CW_ARC_MOVE
"G2[X][Y][Z][I][J][F]"

begin CCW_ARC_MOVE
"G3[X][Y][Z][I][J][F]"

begin DWELL_MOVE
"G4 P[DWELL]"

begin FOOTER
"G0 [ZH]"
"M5"
"M30"
