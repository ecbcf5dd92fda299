! Reference texts for the edit-descriptor formatter and the number reader.
! Each case is a header line "@@ <format>" ("@@ *" for list-directed output,
! "@@ read <kind> [<text>]" for a read), one "@= <kind> <value>" line per value
! (reals as the integer holding their bits), then the records gfortran wrote.
! Regenerate: gfortran -o /tmp/efc edit_format_cases.f90 && /tmp/efc > edit_format_cases.txt
program edit_format_cases
  use, intrinsic :: ieee_arithmetic
  implicit none
  integer, parameter :: nrf = 20, nrv = 14, ndv = 8, nif = 7, niv = 8
  character(len=16) :: real_formats(nrf) = [character(len=16) :: &
       '(F8.3)', '(F10.0)', '(F6.2)', '(F4.3)', '(F0.3)', '(F12.5)', &
       '(E12.4)', '(E10.3)', '(E9.2E1)', '(E15.6E3)', '(D12.4)', &
       '(G15.5)', '(G12.4)', '(G10.3)', '(G11.4E3)', &
       '(1PE12.4)', '(1PG15.5)', '(1PF8.3)', '(-1PE12.4)', '(2PE12.4)']
  character(len=8) :: int_formats(nif) = [character(len=8) :: &
       '(I5)', '(I3)', '(I1)', '(I5.3)', '(I0)', '(I5.0)', '(I12)']
  integer :: int_values(niv) = [0, 1, -1, 42, -999, 12345, 2147483647, -2147483647 - 1]
  real :: rv(nrv), nan4, inf4
  double precision :: dv(ndv), nan8
  integer :: i, j, d, s

  nan4 = ieee_value(nan4, ieee_quiet_nan)
  inf4 = ieee_value(inf4, ieee_positive_inf)
  nan8 = ieee_value(nan8, ieee_quiet_nan)
  rv = [0.0, sign(0.0, -1.0), 1.0, -2.5, 0.0999995, 99999.5, 123456.7, -1.0e35, &
        1.0e-5, 0.05, 1.0e10, 0.125, nan4, -inf4]
  dv = [0.1d0, 1.0d100, 2.5d-150, -123456.789012d0, 0.0999995d0, 99999.5d0, nan8, 1.0d-300]

  do i = 1, nrf
     do j = 1, nrv
        call case_r(trim(real_formats(i)), rv(j))
     end do
     call case_r(trim(real_formats(i)), inf4)
     do j = 1, ndv
        call case_d(trim(real_formats(i)), dv(j))
     end do
  end do
  do i = 1, nif
     do j = 1, niv
        call case_i(trim(int_formats(i)), int_values(j))
     end do
  end do

  ! List-directed output.
  do j = 1, nrv
     call header('*')
     call value_r(rv(j))
     print *, rv(j)
  end do
  do j = 1, ndv
     call header('*')
     call value_d(dv(j))
     print *, dv(j)
  end do
  call header('*')
  call value_i(7)
  call value_i(-2147483647 - 1)
  call value_r(2.5)
  call value_d(2.5d0)
  print *, 7, -2147483647 - 1, 2.5, 2.5d0
  call header('*')
  call value_a('abc')
  call value_i(1)
  call value_a('x')
  call value_a('y')
  call value_l(.true.)
  call value_r(2.5)
  call value_a('z')
  print *, 'abc', 1, 'x', 'y', .true., 2.5, 'z'
  call header('*')
  print *
  call header('*')
  call value_a('a')
  call value_a('')
  print *, 'a', ''
  call header('*')
  call value_l(.false.)
  call value_j(123456789012_8)
  print *, .false., 123456789012_8

  ! Groups, repeat counts, reversion, colon, positions and literals.
  call header('(1X,1P,2G15.5)')
  call value_r(0.0999995)
  call value_r(99999.5)
  write(*,'(1X,1P,2G15.5)') 0.0999995, 99999.5
  call header('(1X,1P,2G15.5)')
  call value_r(1.0)
  call value_r(-2.5)
  call value_r(1.0e-5)
  call value_r(0.0)
  call value_r(123456.7)
  write(*,'(1X,1P,2G15.5)') 1.0, -2.5, 1.0e-5, 0.0, 123456.7
  call header('3(I5,F8.2)')
  call value_i(1)
  call value_r(1.5)
  call value_i(2)
  call value_r(-2.25)
  call value_i(3)
  call value_r(1000.0)
  write(*,'(3(I5,F8.2))') 1, 1.5, 2, -2.25, 3, 1000.0
  call header('3(I5,F8.2)')
  call value_i(1)
  call value_r(1.5)
  call value_i(2)
  write(*,'(3(I5,F8.2))') 1, 1.5, 2
  call header('(I2,2(I3,F6.1))')
  call value_i(1)
  call value_i(2)
  call value_r(2.5)
  call value_i(3)
  call value_r(3.5)
  call value_i(4)
  call value_r(4.5)
  call value_i(5)
  call value_r(5.5)
  call value_i(6)
  write(*,'(I2,2(I3,F6.1))') 1, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6
  call header('(I3,:," x")')
  call value_i(1)
  write(*,'(I3,:," x")') 1
  call header('(I3," x")')
  call value_i(1)
  write(*,'(I3," x")') 1
  call header('(I3,:," x")')
  call value_i(1)
  call value_i(2)
  write(*,'(I3,:," x")') 1, 2
  call header('(2I3/I4)')
  call value_i(1)
  call value_i(2)
  call value_i(3)
  call value_i(4)
  call value_i(5)
  write(*,'(2I3/I4)') 1, 2, 3, 4, 5
  call header('(I2/)')
  call value_i(1)
  write(*,'(I2/)') 1
  call header('(A,T10,A,T2,A)')
  call value_a('abcdef')
  call value_a('x')
  call value_a('Q')
  write(*,'(A,T10,A,T2,A)') 'abcdef', 'x', 'Q'
  call header('(5X,I2,TL3,I1,TR2,I1,3X)')
  call value_i(12)
  call value_i(3)
  call value_i(4)
  write(*,'(5X,I2,TL3,I1,TR2,I1,3X)') 12, 3, 4
  call header('(''it''''s'',I2," say ""hi""")')
  call value_i(5)
  write(*,'(''it''''s'',I2," say ""hi""")') 5
  call header('(" title only")')
  write(*,'(" title only")')
  call header('(1P,E12.4,F8.3,0P,F8.3,G12.4)')
  call value_r(1.5)
  call value_r(1.5)
  call value_r(1.5)
  call value_r(1.5e7)
  write(*,'(1P,E12.4,F8.3,0P,F8.3,G12.4)') 1.5, 1.5, 1.5, 1.5e7
  call header('(1PE12.4,G12.4)')
  call value_r(0.5)
  call value_r(1.5e7)
  write(*,'(1PE12.4,G12.4)') 0.5, 1.5e7
  call header('(L1,L3,A,A3,A8)')
  call value_l(.true.)
  call value_l(.false.)
  call value_a('hello')
  call value_a('hello')
  call value_a('hello')
  write(*,'(L1,L3,A,A3,A8)') .true., .false., 'hello', 'hello', 'hello'
  call header('(I4,2X,F6.2)')
  call value_i(7)
  call value_d(3.14159d0)
  call value_i(-8)
  call value_d(-2.71828d0)
  write(*,'(I4,2X,F6.2)') 7, 3.14159d0, -8, -2.71828d0

  call header('(G6.3,"|",F0.0,"|",F0.2,"|",F0.2,"|",E10.3,"|",G10.3)')
  call value_r(-123.0)
  call value_r(0.0)
  call value_r(0.0)
  call value_r(-0.001)
  call value_r(0.0)
  call value_r(1.0e-30)
  write(*,'(G6.3,"|",F0.0,"|",F0.2,"|",F0.2,"|",E10.3,"|",G10.3)') -123.0, 0.0, 0.0, -0.001, 0.0, 1.0e-30

  ! G editing at the edges of its ranges: the limits 10**s - 0.5*10**(s-d)
  ! where the rounding carries into a new digit, and the powers of ten.
  call header('(1PG15.5)')
  call value_d(0.999995d0)
  write(*,'(1PG15.5)') 0.999995d0
  call header('(1PG15.5)')
  call value_r(0.999995)
  write(*,'(1PG15.5)') 0.999995
  call case_d('(G14.4)', -9.9995d0)
  call case_r('(G8.1)', 0.95)
  call case_d('(G8.1)', 0.95d0)
  call case_r('(1P,G21.7)', 99.99999)
  call case_r('(G6.1)', 0.095)
  do d = 1, 7
     do s = -1, d
        call sweep_g(d, s)
     end do
  end do
  ! The longest digit counts whose limits are kept in a table, and the
  ! shortest beyond them.
  do d = 16, 19
     do s = -1, d, 4
        call sweep_g(d, s)
     end do
     call sweep_g(d, d)
  end do
  ! List-directed output (nine or seventeen digits) around the powers of ten.
  do s = -1, 9
     call sweep_list_r(10.0**s)
  end do
  do s = -1, 17
     call sweep_list_d(10.0d0**s)
  end do

  ! The number reader: list-directed reads of one word.
  call read_case('R', '1.5')
  call read_case('R', '  -2.5E3')
  call read_case('R', '1.0D-5')
  call read_case('R', '1d2')
  call read_case('R', '+7')
  call read_case('R', '.5')
  call read_case('R', '5.')
  call read_case('R', '3,4')
  call read_case('R', '0.0999995')
  call read_case('R', '99999.5')
  call read_case('R', '-1.0E35')
  call read_case('R', 'abc')
  call read_case('R', '1.5x')
  call read_case('R', '')
  call read_case('D', '0.1')
  call read_case('D', '1.0000000000000001E+300')
  call read_case('D', '-2.5d-150')
  call read_case('D', '123456.789012')
  call read_case('D', '1e')
  call read_case('R', '4.1562530235471989363369998739261308023929E-22')
  call read_case('R', '1.00000005960464477539062500000000001')
  call read_case('R', '1e-50')
  call read_case('R', '-1e-50')
  call read_case('D', '1e-400')
  call read_case('D', '-1d-400')
  ! An exponent given by its sign alone, as a three-digit one is written.
  call read_case('D', '1.78999999999999996+308')
  call read_case('D', '-1.00000000000000005+300')
  call read_case('D', '1.00000000000000003-300')
  call read_case('D', '-.5+2')
  call read_case('D', '1-400')
  call read_case('R', '1.-5')
  call read_case('R', '2-3')
  call read_case('R', '1.5-46')
  call read_case('R', '1+')
  call read_case('R', '+')
  call read_case('R', '-')
  call read_case('R', '1-2-3')
  call read_case('R', 'E5')
  call read_case('R', '1e+-5')
  call read_case('R', '1+e5')
  call read_case('R', '+-1')
  call read_case('R', '.+5')
  call read_case('R', '1+5.0')
  call read_case('I', '42')
  call read_case('I', '  -17  ')
  call read_case('I', '+7')
  call read_case('I', '2147483647')
  call read_case('I', '-2147483648')
  call read_case('I', '2147483648')
  call read_case('I', '1.5')
  call read_case('I', '12a')
  call read_case('I', '')

contains

  ! Values around one limit of G editing with d digits: the limit below
  ! 10**s where the rounding carries (0.95, 9.95, ... for d = 1) and 10**s
  ! itself, each with two neighbours on either side, in both precisions.
  subroutine sweep_g(d, s)
    integer, intent(in) :: d, s
    character(len=32) :: text, g_format, g1p_format
    real :: x, centres_r(2)
    double precision :: y, centres_d(2)
    integer :: c, k
    write(text, '(A,A,I0)') repeat('9', d), '5E', s - d - 1
    read(text, *) centres_d(1)
    read(text, *) centres_r(1)
    centres_d(2) = 10.0d0**s
    centres_r(2) = 10.0**s
    write(g_format, '(A,I0,A,I0,A)') '(G', d + 8, '.', d, ')'
    write(g1p_format, '(A,I0,A,I0,A)') '(1PG', d + 8, '.', d, ')'
    do c = 1, 2
       x = centres_r(c)
       y = centres_d(c)
       do k = 1, 2
          x = ieee_next_after(x, 0.0)
          y = ieee_next_after(y, 0.0d0)
       end do
       do k = -2, 2
          call case_r(trim(g_format), x)
          call case_r(trim(g1p_format), x)
          call case_d(trim(g_format), y)
          call case_d(trim(g1p_format), y)
          x = ieee_next_after(x, 2.0 * x)
          y = ieee_next_after(y, 2.0d0 * y)
       end do
    end do
  end subroutine

  subroutine sweep_list_r(centre)
    real, intent(in) :: centre
    real :: x
    integer :: k
    x = ieee_next_after(ieee_next_after(centre, 0.0), 0.0)
    do k = -2, 2
       call header('*')
       call value_r(x)
       print *, x
       x = ieee_next_after(x, 2.0 * x)
    end do
  end subroutine

  subroutine sweep_list_d(centre)
    double precision, intent(in) :: centre
    double precision :: y
    integer :: k
    y = ieee_next_after(ieee_next_after(centre, 0.0d0), 0.0d0)
    do k = -2, 2
       call header('*')
       call value_d(y)
       print *, y
       y = ieee_next_after(y, 2.0d0 * y)
    end do
  end subroutine

  subroutine header(format)
    character(len=*), intent(in) :: format
    write(*,'(A,A)') '@@ ', format
  end subroutine

  subroutine value_r(x)
    real, intent(in) :: x
    write(*,'(A,I0)') '@= R ', transfer(x, 0)
  end subroutine

  subroutine value_d(x)
    double precision, intent(in) :: x
    write(*,'(A,I0)') '@= D ', transfer(x, 0_8)
  end subroutine

  subroutine value_i(n)
    integer, intent(in) :: n
    write(*,'(A,I0)') '@= I ', n
  end subroutine

  subroutine value_j(n)
    integer(8), intent(in) :: n
    write(*,'(A,I0)') '@= J ', n
  end subroutine

  subroutine value_l(flag)
    logical, intent(in) :: flag
    write(*,'(A,L1)') '@= L ', flag
  end subroutine

  subroutine value_a(text)
    character(len=*), intent(in) :: text
    write(*,'(A,A)') '@= A ', text
  end subroutine

  subroutine case_r(format, x)
    character(len=*), intent(in) :: format
    real, intent(in) :: x
    call header(format)
    call value_r(x)
    write(*,format) x
  end subroutine

  subroutine case_d(format, x)
    character(len=*), intent(in) :: format
    double precision, intent(in) :: x
    call header(format)
    call value_d(x)
    write(*,format) x
  end subroutine

  subroutine case_i(format, n)
    character(len=*), intent(in) :: format
    integer, intent(in) :: n
    call header(format)
    call value_i(n)
    write(*,format) n
  end subroutine

  subroutine read_case(kind, text)
    character(len=1), intent(in) :: kind
    character(len=*), intent(in) :: text
    real :: x
    double precision :: y
    integer :: n, status
    write(*,'(A,A,A,A,A)') '@@ read ', kind, ' [', text, ']'
    select case (kind)
    case ('R')
       read(text, *, iostat=status) x
       if (status == 0) call value_r(x)
    case ('D')
       read(text, *, iostat=status) y
       if (status == 0) call value_d(y)
    case default
       read(text, *, iostat=status) n
       if (status == 0) call value_i(n)
    end select
    if (status /= 0) write(*,'(A)') '@= fails'
  end subroutine

end program
