! The single-precision factors of the pulse model, as a REAL program computes
! them with the C library's powf and expf (called directly, so that nothing is
! folded at compile time). Build and run:
!   gfortran -O0 -ffp-contract=off tests/reference/pulse_model_single.f90 -o /tmp/pulse_model_single
!   /tmp/pulse_model_single
! Each line: the case, then the bits of the REAL result in hexadecimal; the
! values are committed in tests/model/pulse_model_test.cpp.
program pulse_model_single
  use, intrinsic :: iso_c_binding, only: c_float
  implicit none
  interface
    real(c_float) function powf(x, y) bind(c, name='powf')
      import :: c_float
      real(c_float), value :: x, y
    end function powf
    real(c_float) function expf(x) bind(c, name='expf')
      import :: c_float
      real(c_float), value :: x
    end function expf
  end interface
  double precision, parameter :: ln2 = 0.69314718d0
  double precision :: log_height, half_life, t
  real :: e

  ! A pulse's height 10**L for the log height L = 2.7, taken as a REAL.
  log_height = 2.7d0
  write (*, '(a, z8.8)') 'height 10**2.7       ', powf(10.0, real(log_height))

  ! The decay factor exp(-k t) with k = ln 2 / HL, HL = 3, t = 55.5: the
  ! exponent is rounded to REAL before the exponential.
  half_life = 3d0
  t = 55.5d0
  e = real(-(ln2 / half_life) * t)
  write (*, '(a, z8.8)') 'decay HL 3 at t 55.5 ', expf(e)
end program pulse_model_single
