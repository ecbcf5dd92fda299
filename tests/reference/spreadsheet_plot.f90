! Writes the data spreadsheet's graph for a five-point set with one inserted
! point (REPS 0), every number through the FORMATs the graph uses, with the
! graph options at their defaults. Its output is the golden file
! tests/shell/golden/spreadsheet_plot.grf:
!   gfortran -O0 -ffp-contract=off spreadsheet_plot.f90 -o spreadsheet_plot
!   ./spreadsheet_plot > ../shell/golden/spreadsheet_plot.grf
program spreadsheet_plot
  implicit none
  integer, parameter :: n = 5
  real :: x(n) = [0.0, 15.0, 30.0, 45.0, 60.0]
  real :: y(n) = [3.1, 12.75, 0.0042, 8.5, 1234.5]
  real :: dy(n) = [0.2, 1.5, 0.001, 0.0, 25.0]
  integer :: reps(n) = [2, 3, 0, 1, 2]
  real :: crop_start = 15.0, crop_end = 45.0
  character(len=10) :: caption = 'TIME'
  character(len=*), parameter :: axes = "('AXIS X no_low NO_HIGH',/,1X,1P,2G15.5,' 0 0',/,'AXIS Y ',1X,A,/," // &
      "1X,2G15.5,' 0 0',/,'STRING',/,' 7.775 2.6 0 0',/,A)"
  real :: xmin, xmax, ymin, ymax
  integer :: i, m

  xmin = x(1); xmax = x(1); ymin = y(1); ymax = y(1)
  do i = 1, n
    xmin = min(xmin, x(i)); xmax = max(xmax, x(i))
    ymin = min(ymin, y(i) - dy(i)); ymax = max(ymax, y(i) + dy(i))
  end do
  ymax = ymax + 0.05 * (ymax - ymin)

  write (*, '(A)') 'ALLOCATE', ' 12.3 11.0', '#CHECKED "Position Markers"', '#IFCHECKED "Position Markers"', &
      'WINDOW x_marker y_marker ', ' 3.75 11.8 10. 10.9'
  write (*, "('AXIS X no_numbers no_lines',/,1X,1P,2G15.5,' 0 0',/,'AXIS Y no_numbers no_lines',/," // &
      "' 10.0 10.9 0 0')") xmin, xmax
  write (*, '(A)') 'color red', 'symb_size', ' 0.15', 'points', ' 2 9'
  write (*, *) crop_start, 10.1
  write (*, *) crop_end, 10.1
  write (*, '(A)') 'color black', 'WINDOW BOX x_marker y_marker', ' 3.75 11.8 3.25 10.', '#ENDIF', &
      '#IF.NOT.CHECKED "Position Markers"', 'WINDOW BOX ', ' 3.75 11.8 3.25 10.', '#ENDIF'
  write (*, '(A)') '#.NOT.CHECKED "Log Concentration Scale"', '#IF.NOT.CHECKED "Log Concentration Scale"'
  write (*, axes) xmin, xmax, 'NO_LOW NO_HIGH', ymin, ymax, caption
  write (*, '(A)') '#ENDIF', '#IFCHECKED "Log Concentration Scale"'
  write (*, axes) xmin, xmax, 'LOG NO_DECADE ', ymin, ymax, caption
  write (*, '(A)') '#ENDIF', '#.NOT.CHECKED "Show File Name"', '#IFCHECKED "Show File Name"'
  write (*, "('STRING RIGHT',/,' 11.8 10.5 0. 0',/,A)") '/study/subject09.dat'
  write (*, '(A)') '#ENDIF', '#CHECKED "Show File Handle"', '#IFCHECKED "Show File Handle"'
  write (*, "('STRING LEFT',/,' 3.75 10.5 0. 0',/,A)") 'subject09'
  write (*, '(A)') '#ENDIF', '#.NOT.CHECKED "Show Data Points"', '#IFCHECKED "Show Data Points"'
  write (*, "('POINTS',/,1X,I10,' 5',:,/,(1X,1P,2G15.5))") n, (x(i), y(i), i = 1, n)
  write (*, '(A)') '#ENDIF', '#CHECKED "Show Error Bars"', '#IFCHECKED "Show Error Bars"'
  write (*, "('ERRORBARS',/,1X,I10,' 1',:,/,(1X,1P,3G15.5))") n, (x(i), y(i) - dy(i), y(i) + dy(i), i = 1, n)
  write (*, '(A)') '#ENDIF', '#CHECKED "Show Connecting Curve"', '#IFCHECKED "Show Connecting Curve"'
  write (*, "('CURVE',/,1X,I10,' 1',/,(1X,1P,2G15.5))") n, (x(i), y(i), i = 1, n)
  write (*, '(A)') '#ENDIF'

  m = count(reps <= 0)
  write (*, '(A)') '#CHECKED "Mark Missing Values"', '#IFCHECKED "Mark Missing Values"', 'COLOR Green', &
      '#IFCHECKED "Show Error Bars"'
  write (*, "('ERRORBARS',/,1X,I10,' 1')") m
  do i = 1, n
    if (reps(i) <= 0) write (*, "(1X,1P,3G15.5)") x(i), y(i) - dy(i), y(i) + dy(i)
  end do
  write (*, '(A)') '#ENDIF', '#IFCHECKED "Show Data Points"'
  write (*, "('POINTS',/,1X,I10,' 5')") m
  do i = 1, n
    if (reps(i) <= 0) write (*, "(1X,1P,2G15.5)") x(i), y(i)
  end do
  write (*, '(A)') '#ENDIF', 'COLOR BLACK', '#ENDIF', 'CLOSE'
end program spreadsheet_plot
