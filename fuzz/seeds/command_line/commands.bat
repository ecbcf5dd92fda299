! a comment line
READ_NATIVE "my file.dat"
cd '/data folder'
@nested.bat
DEL *.tmp
COPY_LOG 'a b' c
SPREADSHEET_FUNCTION Y=X*2
DOSE-RESPONSE-OPTIMIZE
exit
