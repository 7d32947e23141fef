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
STRT.Meters    150.000           : START DEPTH
STOP.Meters    145.500           : STOP DEPTH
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
  150.000       10.00      20.100      50.000
  149.500       11.00      20.110      50.500
  149.000       12.00      20.120      51.000
  148.500       13.00      20.130      51.500
  148.000       14.00      20.140      52.000
  147.500       15.00      20.150      52.500
  147.000       16.00      20.160      53.000
  146.500       17.00      20.170      53.500
  146.000       18.00      20.180      54.000
  145.500       19.00      20.190      54.500
