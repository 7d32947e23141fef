~VERSION INFORMATION
 VERS.                 2.0:   CWLS LOG ASCII STANDARD - VERSION 2.0
 WRAP.                  NO:   ONE LINE PER DEPTH STEP
#--------------------------------------------------
#Merged Files: 
# Depth File:/data/well/depth.dtr
#--------------------------------------------------
~WELL INFORMATION BLOCK
#MNEM.UNIT        DATA              DESCRIPTION OF MNEMONIC
#---------    -------------         ------------------------
STRT.Feet   1000,000             : START DEPTH
STOP.Feet   1003,500             : STOP DEPTH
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
#    DEPT       ELTIM       PT100          GR
~A   Feet        secs        degC        GAPI
 1000,000       10,00      20,100      50,000
 1000,500       11,00      20,110      50,500
 1001,000       12,00      20,120      51,000
 1001,500       13,00      20,130      51,500
 1002,000       14,00      20,140      52,000
 1002,500       15,00      20,150      52,500
 1003,000       16,00      20,160      53,000
 1003,500       17,00      20,170      53,500
