~VERSION INFORMATION
 VERS.                 2.0:   CWLS LOG ASCII STANDARD - VERSION 2.0
 WRAP.                  NO:   ONE LINE PER DEPTH STEP
#--------------------------------------------------
#Depth Correction: 
# General Depth Shift: 1.50 m 
#--------------------------------------------------
#Merged Files: 
# Depth File:/data/well/depth.dtr
#--------------------------------------------------
~WELL INFORMATION BLOCK
#MNEM.UNIT        DATA              DESCRIPTION OF MNEMONIC
#---------    -------------         ------------------------
STRT.Meters    101.500           : START DEPTH
STOP.Meters    107.000           : STOP DEPTH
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
  101.500       10.00      20.100      50.000
  102.000       11.00      20.110      50.500
  102.500       12.00      20.120      51.000
  103.000       13.00      20.130      51.500
  103.500       14.00      20.140      52.000
  104.000       15.00      20.150      52.500
  104.500       16.00      20.160      53.000
  105.000       17.00      20.170      53.500
  105.500       18.00      20.180      54.000
  106.000       19.00      20.190      54.500
  106.500       20.00      20.200      55.000
  107.000       21.00      20.210      55.500
