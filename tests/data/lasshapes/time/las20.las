~VERSION INFORMATION
 VERS.                 2.0:   CWLS LOG ASCII STANDARD - VERSION 2.0
 WRAP.                  NO:   ONE LINE PER DEPTH STEP
~WELL INFORMATION BLOCK
NULL.      -999.2500             : NULL VALUE
DATE.02-07-2021                   : LOGDATE {MM-DD-YYYY}
~CURVE INFORMATION BLOCK
ELTIM.s                       : Sample Time
AMP.u                         : First
VOLT.v                        : Second
~PARAMETER INFORMATION
~OTHER INFORMATION SECTION
#WELL DATA
#       Time        Amp       Volt
~A         s          u          v
        0.00      1.500     10.000
        1.00      2.500     11.000
        2.00      3.500     12.000
