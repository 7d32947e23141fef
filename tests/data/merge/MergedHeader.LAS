~VERSION INFORMATION
 VERS.                 2.0:   CWLS LOG ASCII STANDARD - VERSION 2.0
 WRAP.                  NO:   ONE LINE PER DEPTH STEP
#--------------------------------------------------
#Merged Files: 
# Depth File:/jobs/DEPTH.LAS
# Data  File:/jobs/JOB1.LAS
# Reference Time: 02-07-21, 08:05:00
# Initial Time:         0.0000 mins
# End Time:            10.0000 mins
# Initial Depth:    330.000  Feet
# End Depth:        490.000  Feet
# VORN-M SN: 1234
# Gyro Cal: 01-02-2021
# Density Filter:      10.000  Feet
# Well Deviation:      12.5degrees
#--------------------------------------------------
~WELL INFORMATION BLOCK
#MNEM.UNIT        DATA              DESCRIPTION OF MNEMONIC
#---------    -------------         ------------------------
STRT.Feet    330.000             : START DEPTH
STOP.Feet    490.000             : STOP DEPTH
STEP.Feet      2.000             : STEP VALUE
NULL.      -999.2500             : NULL VALUE
COMP.A very long client name of more than 28: COMPANY NAME
WELL.W-1                         : WELL NAME
FLD.North                        : FIELD NAME
LOC.                             : LOCATION
API.                             : API REFERENCE NUMBER
CTRY.                            : COUNTRY
CNTY.                            : COUNTY
STAT.                            : STATE
SRVC.                            : SERVICE COMPANY
DATE.02-07-2021                  : LOGDATE {MM-DD-YYYY}
UWI.                             : UNIQUE WELL IDENTIFIER
~CURVE INFORMATION BLOCK
#MNEM.UNIT      API CODE      CURVE DESCRIPTION
#---------    -------------   ------------------------------
DEPT.Feet                     : 
ELTIM.mins                    : Elapsed Time
Tension.lbs                   :
Speed.m/minute                :
PRES.bar                      : Well Pressure
TEMP.degC                     : Well Temperature
GR.GAPI                       : Gamma Ray
WDENS.PPG                     : Fluid Density
~PARAMETER INFORMATION
~OTHER INFORMATION SECTION
#WELL DATA
#    DEPT       ELTIM   Tension     Speed         PRES        TEMP          GR    WDENS
~A   Feet        mins       lbs     m/min          bar        degC        GAPI      PPG
