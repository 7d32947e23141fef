DALK Configuration File - V3.0.3


&STARTTS
DALK
17
VORN-C
5
HURB
0
&ENDTS

&STARTPARAM
InitialDelay
318
Subsample
5
TotalSamplingTime
9000
DisableError
66
&ENDPARAM

&STARTCOMMAND
Command
2-232-2-0-0-0-0-0-0-0-0-0-0-0-0-0-
&ENDCOMMAND

&STARTCONFVC
VCParameter_1
10
VCParameter_2
0
VCParameter_3
20
VCParameter_4
30
VCParameter_5
0
VCParameter_6
30
VCParameter_7
60
VORNCErrorDisable
63
&ENDCONFVC
