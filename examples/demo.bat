! Demonstration: reads the two example series, selects each one and writes a
! CSV copy of it, then ends. scripts/run.sh copies the examples into
! build/demo-results and starts the program from build/bin, whose working
! folder is build/bin/data: the first command moves there.
cd "../../demo-results"
READ_NATIVE subject01.dat
READ_NATIVE subject02.dat
SELECT subject01.dat
WRITE_CSV subject01_copy.csv
SELECT subject02.dat
WRITE_CSV subject02_copy.csv
EXIT
