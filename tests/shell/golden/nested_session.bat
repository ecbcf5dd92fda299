!cmd file = <ROOT>/data/level1.bat
Algorithm ApEn
SAVE_AS_CMD nested_session.bat
SAVE_AS_LOG nested_session.log
!cmd file = level2.bat
!cmd file = level3.bat
!cmd file = level4.bat
!cmd file = level5.bat
!cmd file = level6.bat
!cmd file = level7.bat
!cmd file = level8.bat
!cmd file = level9.bat
!cmd file = level10.bat
READ_NATIVE subject02.dat
READ_NATIVE subject01.dat
SELECT subject01.dat
WRITE_CSV subject01_copy.csv
EXIT
