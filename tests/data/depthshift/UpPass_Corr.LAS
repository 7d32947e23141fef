~VERSION INFORMATION
 VERS.                 2.0:   CWLS LOG ASCII STANDARD - VERSION 2.0
 WRAP.                  NO:   ONE LINE PER DEPTH STEP
#--------------------------------------------------
#Depth Correction: 
# General Depth Shift: 0.25 m 
# Channel Relative Correction [m]:       ELTIM       PT100          GR
#                                        0.000      -1.000       0.500
#--------------------------------------------------
#Merged Files: 
# Depth File:/data/well/depth.dtr
#--------------------------------------------------
~WELL INFORMATION BLOCK
#MNEM.UNIT        DATA              DESCRIPTION OF MNEMONIC
#---------    -------------         ------------------------
STRT.Meters    150.750           : START DEPTH
STOP.Meters    144.750           : STOP DEPTH
STEP.Meters     -0.500           : STEP VALUE
NULL.      -999.2500             : NULL VALUE
COMP.ORVAN                       : COMPANY NAME
WELL.TEST-1                      : WELL NAME
FLD.NORTH                        : FIELD NAME
~CURVE INFORMATION BLOCK
#MNEM.UNIT      API CODE      CURVE DESCRIPTION
#---------    -------------   ------------------------------
DEPT.Meters                   : 
ELTIM.secs                    : Elapsed Time
PT100.degC                    :Well Temperature
GR.GAPI                       :GammaRay
~PARAMETER INFORMATION
~OTHER INFORMATION SECTION
#WELL DATA
# Verification Code: 0123456789ABCDEFAB
#    DEPT       ELTIM       PT100          GR
~A Meters        secs        degC        GAPI
  150.750   -999.2500   -999.2500      50.000
  150.250       10.00   -999.2500      50.500
  149.750       11.00   -999.2500      51.000
  149.250       12.00      20.100      51.500
  148.750       13.00      20.110      52.000
  148.250       14.00      20.120      52.500
  147.750       15.00      20.130      53.000
  147.250       16.00      20.140      53.500
  146.750       17.00      20.150      54.000
  146.250       18.00      20.160      54.500
  145.750       19.00      20.170   -999.2500
  145.250   -999.2500      20.180   -999.2500
  144.750   -999.2500      20.190   -999.2500
