~VERSION INFORMATION
 VERS.                 2.0:   CWLS LOG ASCII STANDARD - VERSION 2.0
 WRAP.                  NO:   ONE LINE PER DEPTH STEP
#--------------------------------------------------
#Original BIN File: JOB1.BIN
~WELL INFORMATION BLOCK
#MNEM.UNIT  DATA  DESCRIPTION
NULL.      -999.2500             : NULL VALUE
~CURVE INFORMATION BLOCK
#MNEM.UNIT      API CODE      CURVE DESCRIPTION
ELTIM.s                       : Sample Time
# between curves
AMP.u                         : First
VOLT.v                        : Second
~PARAMETER INFORMATION
# no parameters
#WELL DATA
#       Time        Amp       Volt
~A         s          u          v
# first comment in the data: values, one per curve
        0.00      1.500     10.000
# between rows
        1.00      2.500     11.000
        2.00      3.500     12.000
