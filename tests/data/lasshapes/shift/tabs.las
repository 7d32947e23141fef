~VERSION INFORMATION
 VERS.                 2.0:   CWLS LOG ASCII STANDARD - VERSION 2.0
 WRAP.                  NO:   ONE LINE PER DEPTH STEP
~WELL INFORMATION BLOCK
NULL.      -999.2500             : NULL VALUE
STRT.M      100.000           : START DEPTH
STOP.M      101.000           : STOP DEPTH
~CURVE INFORMATION BLOCK
DEPT.M                        : Depth
GR.GAPI                       : Gamma Ray
PT100.degC                    : Temperature
#WELL DATA
#    DEPT          GR       PT100
~A Meters        GAPI        degC
100.000	10.000	20.000
100.500	11.000	21.000
101.000		12.000	22.000	
