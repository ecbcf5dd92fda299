! Prints the texts a "(1PG15.5)" display format gives for the values of the
! dialog display test (dialogs_test.cpp, DisplayFormatShowsFortranTexts).
!   gfortran display_format.f90 -o display_format && ./display_format
program display_format
  write(*,'(1PG15.5)') 0.1234567890123456789d0
  write(*,'(1PG15.5)') 123456.789d0
  write(*,'(1PG15.5)') -2.5d-7
end program display_format
