! The number forms of the native mode and CSV writers, as gfortran writes
! them: list-directed single-precision points (nine digits, the missing value
! -1.0E35 as -1.00000004E+35) and the 1PG15.5 / 1PG16.5 results and time
! window. The data lines and keyword values expected in
! tests/data/native_writer_test.cpp are these records with their blanks
! collapsed. Run: gfortran writer_number_forms.f90 && ./a.out
program writer_number_forms
  real :: y(5), dy(5), x(5), f1(5), f2(5), f3(5)
  integer :: reps(5), i
  y = (/10.0, 11.0, -1.0e35, 1.25e-7, 14.0/)
  dy = (/1.0, 2.0, 3.0, 1.0, 2.0/)
  x = (/0.0, 10.0, 20.0, 30.0, 40.0/)
  reps = (/0, 1, 1, 1, 1/)
  f1 = (/-1.0e35, 0.0, 0.0, 0.0, 0.0/)
  f2 = (/0.0, -1.0e35, 0.0, 0.0, 0.0/)
  f3 = f2
  do i = 1, 5
    write(*,*) y(i), dy(i), x(i), reps(i), f1(i), f2(i), f3(i)
  end do
  write(*,'(1PG15.5)') 0.05d0, 2.5d0, 123456d0, 0.12345d0, -9.0d34
  write(*,'(1PG15.5)') 34.56, 100.0
  write(*,'(1PG16.5)') 10.0, 40.0
end program writer_number_forms
