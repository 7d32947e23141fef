~VERSION INFORMATION
 VERS.                 2.0:   CWLS LOG ASCII STANDARD - VERSION 2.0
 WRAP.                  NO:   ONE LINE PER DEPTH STEP
#--------------------------------------------------
#Depth Correction: 
# General Depth Shift: -2.00 ft 
# Channel Relative Correction [ft]:       ELTIM       PT100          GR
#                                        0,000       1,000      -0,500
#--------------------------------------------------
#Merged Files: 
# Depth File:/data/well/depth.dtr
#--------------------------------------------------
~WELL INFORMATION BLOCK
#MNEM.UNIT        DATA              DESCRIPTION OF MNEMONIC
#---------    -------------         ------------------------
STRT.Feet    997,500             : START DEPTH
STOP.Feet   1002,500             : STOP DEPTH
STEP.Feet      0,500             : STEP VALUE
NULL.      -999.2500             : NULL VALUE
COMP.ORVAN                       : COMPANY NAME
WELL.TEST-1                      : WELL NAME
FLD.NORTH                        : FIELD NAME
~CURVE INFORMATION BLOCK
#MNEM.UNIT      API CODE      CURVE DESCRIPTION
#---------    -------------   ------------------------------
DEPT.Feet                     : 
ELTIM.secs                    : Elapsed Time
PT100.degC                    :Well Temperature
GR.GAPI                       :GammaRay
~PARAMETER INFORMATION
~OTHER INFORMATION SECTION
#WELL DATA
# Verification Code: 0123456789ABCDEFAB
#    DEPT       ELTIM       PT100          GR
~A   Feet        secs        degC        GAPI
  997,500   -999.2500   -999.2500      50,000
  998,000       10,00   -999.2500      50,500
  998,500       11,00   -999.2500      51,000
  999,000       12,00      20,100      51,500
  999,500       13,00      20,110      52,000
 1000,000       14,00      20,120      52,500
 1000,500       15,00      20,130      53,000
 1001,000       16,00      20,140      53,500
 1001,500       17,00      20,150   -999.2500
 1002,000   -999.2500      20,160   -999.2500
 1002,500   -999.2500      20,170   -999.2500
