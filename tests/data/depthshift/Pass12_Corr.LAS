~VERSION INFORMATION
 VERS.                 2.0:   CWLS LOG ASCII STANDARD - VERSION 2.0
 WRAP.                  NO:   ONE LINE PER DEPTH STEP
#--------------------------------------------------
#Depth Correction: 
# General Depth Shift: 0.00 m 
# Channel Relative Correction [m]:       ELTIM       PT100          GR
#                                        0.000      -1.500       1.000
#--------------------------------------------------
#Merged Files: 
# Depth File:/data/well/depth.dtr
#--------------------------------------------------
~WELL INFORMATION BLOCK
#MNEM.UNIT        DATA              DESCRIPTION OF MNEMONIC
#---------    -------------         ------------------------
STRT.Meters     98.500           : START DEPTH
STOP.Meters    106.500           : STOP DEPTH
STEP.Meters      0.500           : STEP VALUE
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
   98.500   -999.2500      20.100   -999.2500
   99.000   -999.2500      20.110   -999.2500
   99.500   -999.2500      20.120   -999.2500
  100.000       10.00      20.130   -999.2500
  100.500       11.00      20.140   -999.2500
  101.000       12.00      20.150      50.000
  101.500       13.00      20.160      50.500
  102.000       14.00      20.170      51.000
  102.500       15.00      20.180      51.500
  103.000       16.00      20.190      52.000
  103.500       17.00      20.200      52.500
  104.000       18.00      20.210      53.000
  104.500       19.00   -999.2500      53.500
  105.000       20.00   -999.2500      54.000
  105.500       21.00   -999.2500      54.500
  106.000   -999.2500   -999.2500      55.000
  106.500   -999.2500   -999.2500      55.500
