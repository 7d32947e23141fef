# Written by hand
~Version Information
# version comment
 VERS.   2.0 : CWLS LOG ASCII STANDARD - VERSION 2.0
 WRAP.   NO  : One line per depth step
~Well Information
#MNEM.UNIT  DATA  DESCRIPTION
#----
 NULL.    -999.25 : NULL VALUE
~Curve Information Block
#MNEM.UNIT   : DESCRIPTION
Elapsed Time.s   : time
# the depth follows
Hook Depth.m     : depth
  #indented comment
Line Speed.m/min : speed
~Parameter Information
# parameters
 12.5 : a parameter line that starts with a number
~A
# first comment in the data: values, one per curve
0.0 100.0 5.0
# between rows
1.0 101.5 5.5
2.0 103.0 6.0
