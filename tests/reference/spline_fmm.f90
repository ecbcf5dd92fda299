! The SPLINE and SEVAL routines of Forsythe, Malcolm and Moler (1977) in
! single precision, run on a few fixed point sets. For each set it prints the
! bit patterns of b, c and d and of the spline's value at a few abscissas, so
! that a test can compare them exactly. Each set is the line "set n", then n
! lines x y, n lines b c d, and 21 lines u and the spline's value at u.
!   gfortran -O0 -ffp-contract=off spline_fmm.f90 -o /tmp/spline_fmm && /tmp/spline_fmm > spline_fmm.txt
program spline_fmm
  implicit none
  real :: x(8), y(8), b(8), c(8), d(8), u
  integer :: n, s, i, k
  real, parameter :: xs(8, 4) = reshape([ &
      0.6, 3.6387095, 4.967742, 5.845161, 8.4, 10.180645, 12.735483, 15.354837, &
      0.3, 3.3387096, 4.732258, 6.8999996, 7.6806445, 0.0, 0.0, 0.0, &
      0.6, 2.0580645, 2.516129, 3.232258, 0.0, 0.0, 0.0, 0.0, &
      -2.0, -0.5, 1.75, 0.0, 0.0, 0.0, 0.0, 0.0], [8, 4])
  real, parameter :: ys(8, 4) = reshape([ &
      -2.4864864, 8.324324, -2.918919, -7.027027, 0.10810852, -4.4324327, 8.540541, 16.108109, &
      2.0540543, -5.0810814, 5.2972975, 10.270269, -0.5405407, 0.0, 0.0, 0.0, &
      9.837837, -8.972973, 16.756756, -2.4864864, 0.0, 0.0, 0.0, 0.0, &
      1.0, 4.7, -2.3, 0.0, 0.0, 0.0, 0.0, 0.0], [8, 4])
  integer, parameter :: ns(4) = [8, 5, 4, 3]
  real :: seval
  do s = 1, 4
    n = ns(s)
    x(1:n) = xs(1:n, s)
    y(1:n) = ys(1:n, s)
    call spline(n, x, y, b, c, d)
    write (*, '(a,i0)') 'set ', n
    do i = 1, n
      write (*, '(2(1x,z8.8))') transfer(x(i), 0), transfer(y(i), 0)
    end do
    do i = 1, n
      write (*, '(3(1x,z8.8))') transfer(b(i), 0), transfer(c(i), 0), transfer(d(i), 0)
    end do
    do k = 0, 20
      u = x(1) - 1.0 + real(k) * (x(n) - x(1) + 2.0) / 20.0
      write (*, '(2(1x,z8.8))') transfer(u, 0), transfer(seval(n, u, x, y, b, c, d), 0)
    end do
  end do
end program

subroutine spline(n, x, y, b, c, d)
  integer n
  real x(n), y(n), b(n), c(n), d(n)
  integer nm1, ib, i
  real t
  nm1 = n - 1
  if (n .lt. 2) return
  if (n .lt. 3) go to 50
  d(1) = x(2) - x(1)
  c(2) = (y(2) - y(1))/d(1)
  do 10 i = 2, nm1
    d(i) = x(i+1) - x(i)
    b(i) = 2.*(d(i-1) + d(i))
    c(i+1) = (y(i+1) - y(i))/d(i)
    c(i) = c(i+1) - c(i)
10 continue
  b(1) = -d(1)
  b(n) = -d(n-1)
  c(1) = 0.
  c(n) = 0.
  if (n .eq. 3) go to 15
  c(1) = c(3)/(x(4)-x(2)) - c(2)/(x(3)-x(1))
  c(n) = c(n-1)/(x(n)-x(n-2)) - c(n-2)/(x(n-1)-x(n-3))
  c(1) = c(1)*d(1)**2/(x(4)-x(1))
  c(n) = -c(n)*d(n-1)**2/(x(n)-x(n-3))
15 do 20 i = 2, n
    t = d(i-1)/b(i-1)
    b(i) = b(i) - t*d(i-1)
    c(i) = c(i) - t*c(i-1)
20 continue
  c(n) = c(n)/b(n)
  do 30 ib = 1, nm1
    i = n - ib
    c(i) = (c(i) - d(i)*c(i+1))/b(i)
30 continue
  b(n) = (y(n) - y(nm1))/d(nm1) + d(nm1)*(c(nm1) + 2.*c(n))
  do 40 i = 1, nm1
    b(i) = (y(i+1) - y(i))/d(i) - d(i)*(c(i+1) + 2.*c(i))
    d(i) = (c(i+1) - c(i))/d(i)
    c(i) = 3.*c(i)
40 continue
  c(n) = 3.*c(n)
  d(n) = d(n-1)
  return
50 b(1) = (y(2)-y(1))/(x(2)-x(1))
  c(1) = 0.
  d(1) = 0.
  b(2) = b(1)
  c(2) = 0.
  d(2) = 0.
  return
end

real function seval(n, u, x, y, b, c, d)
  integer n
  real u, x(n), y(n), b(n), c(n), d(n)
  integer i, j, k
  real dx
  data i/1/
  save i
  if (i .ge. n) i = 1
  if (u .lt. x(i)) go to 10
  if (u .le. x(i+1)) go to 30
10 i = 1
  j = n + 1
20 k = (i+j)/2
  if (u .lt. x(k)) j = k
  if (u .ge. x(k)) i = k
  if (j .gt. i+1) go to 20
30 dx = u - x(i)
  seval = y(i) + dx*(b(i) + dx*(c(i) + dx*d(i)))
  return
end
