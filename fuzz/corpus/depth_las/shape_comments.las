~VERSION INFORMATION
 VERS.                 2.0:   CWLS LOG ASCII STANDARD - VERSION 2.0
 WRAP.                  NO:   ONE LINE PER DEPTH STEP
#--------------------------------------------------
~WELL INFORMATION BLOCK
#MNEM.UNIT  DATA  DESCRIPTION
NULL.      -999.2500             : NULL VALUE
STRT.M      100.000           : START DEPTH
STOP.M      101.000           : STOP DEPTH
~CURVE INFORMATION BLOCK
#MNEM.UNIT   DESCRIPTION
DEPT.M                        : Depth
# between curves
GR.GAPI                       : Gamma Ray
PT100.degC                    : Temperature
~PARAMETER INFORMATION
# no parameters
#WELL DATA
#    DEPT          GR       PT100
~A Meters        GAPI        degC
# first comment in the data: values, one per curve
  100.000      10.000      20.000
# between rows
  100.500      11.000      21.000
  101.000      12.000      22.000
