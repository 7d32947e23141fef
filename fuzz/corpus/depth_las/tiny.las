~W
NULL. -9
#WELL DATA
# DEPT A B
~A m u v
1.0 2 3
1.5 4 5
2.0 6 7
