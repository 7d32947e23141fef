~Version Information
 VERS.   2.0 : CWLS LOG ASCII STANDARD - VERSION 2.0
 WRAP.   NO  : One line per depth step
~Well Information
 STRT.s   0.0     : START
 STOP.s   2.0     : STOP
 STEP.s   1.0     : STEP
 NULL.    -999.25 : NULL VALUE
~Curve Information Block
Elapsed Time.s   : time
Hook Depth.m     : depth
Line Speed.m/min : speed
~A
0.0 100.0 5.0
1.0 101.5 5.5
01-Jan-20 103.0 6.0
