! Demonstration: every analysis through its command form, on the synthetic
! razevir series of this folder (make_examples.py says how they were made).
! scripts/run.sh copies this folder into build/demo-results and starts the
! program from build/bin, whose working folder is build/bin/data: the first
! command moves to the results. The session log, the command history, the
! answer file and one graphics file per analysis land there.
cd "../../demo-results"
SAVE_AS_CMD demo_history.bat
SAVE_AS_LOG demo.log
SAVE_AS_BST demo_answers.bst
READ_NATIVE razevir_pulses.dat
READ_NATIVE razevir_response.dat
READ_NATIVE razevir_rhythm.dat
READ_NATIVE razevir_morning.dat
!
! Pulses of each series by cluster analysis (runs of 2 points, t-scores of
! 2, half-life 45 min), stored as each series' pulse model.
SELECT razevir_response.dat
Algorithm Gantrelo
CLUSTER_CALCULATE
2
2
2
2
0
30
4
STORE_RESULTS
SELECT razevir_pulses.dat
CLUSTER_CALCULATE
2
2
2
2
0
45
4
STORE_RESULTS
SAVE_GRF_ASCII gantrelo.grf
!
! Regularity: approximate entropy of razevir_pulses (r = 0.2 SD, 100
! Monte-Carlo cycles; kept with the series), and the cross-entropy of the two
! series.
Algorithm ApEn
APEN_CALCULATE
0
1
0.2
100
SAVE_GRF_ASCII apen.grf
Algorithm X_ApEn
XAPEN_CALCULATE
1
2
0.2
20
SAVE_GRF_ASCII xapen.grf
!
! Associations: how often a response pulse follows a razevir_pulses pulse
! within 0 to 30 minutes, and the series' auto- and cross-correlations up to
! 12 lags.
Algorithm Concordance
Concord_CALCULATE
1
2
0
30
100
SAVE_GRF_ASCII concordance.grf
Algorithm Correlation
CORR_CALCULATE
1
2
12
SAVE_GRF_ASCII correlation.grf
!
! Signal and response: razevir_response as the linear response to
! razevir_pulses with one-exponential elimination, fitting the slope, C(0),
! the basal secretion and the half-life (the lines after the options give
! each of the 47 model parameters its starting value and fit flag).
Algorithm Tambrel
DOSE-RESPONSE-OPTIMIZE
1 1 1
0 1 1
0 1 1
0 1 1
0 1 1
2 2 1
0 0 1
0.2 2000 5E-6
1.0 1E7 2 3 2 2
47
0 0
0 0
0 0
0 0
0.005 1
0.01 0
0 0
1 0
2 0
1 0
0 0
0 0
1 0
0.01 0
0 0
1 0
2 0
1 0
0 0
0 0
1 0
0.01 0
0 0
1 0
2 0
1 0
0 0
0 0
1 0
0.01 0
0 0
1 0
2 0
1 0
0 0
0 0
1 0
0.01 0
0 0
1 0
2 0
1 0
1 1
0.005 1
40 1
0.5 0
80 0
SAVE_GRF_ASCII tambrel.grf
!
! Gold's method: the secretion of razevir_response recovered by removing
! its elimination (half-life 30 min, no Gaussian spread, no basal level).
! The graph is saved first: the store puts the secretion in place of the
! series' data, and the dialog goes on deconvolving that.
SELECT razevir_response.dat
Algorithm Gold_Method
GOLD_PARAMETERS
2
<default>
30
0
SAVE_GRF_ASCII gold.grf
STORE_RESULTS
!
! Pulses of razevir_pulses by the pulse programs: Pulse (half-life 45 min,
! 3 points, z of 1.645 up and down) and Pulse2 (half-life 45 min, P 0.95).
SELECT razevir_pulses.dat
Algorithm Pulse
pulse_CALCULATE
45
0
0
0
0
0
<default>
3
1.645
1.645
STORE_RESULTS
SAVE_GRF_ASCII pulse.grf
Algorithm Pulse2
pulse2_CALCULATE
45
0
0
<default>
0.95
0
1
STORE_RESULTS
SAVE_GRF_ASCII pulse2.grf
!
! Pulse4 starts from 8 to 14 presumed peaks (rises with a runs Z of 2),
! removes those whose height is not significant at P 0.95 and adds maxima
! significant at P 0.999; one elimination component of 45 min (the lines
! after P for Peak Removal: components, half-life 1, fraction 2, half-life 2).
Algorithm Pulse4
pulse4_CALCULATE
<default>
<default>
8
14
2
0.999
0.95
1
45
0
90
STORE_RESULTS
SAVE_GRF_ASCII pulse4.grf
!
! Deconv fits the pulse secretion model from Pulse's pulses: basal secretion,
! the starting concentration, the secretion SD, the half-life and every
! pulse's height are fitted, the positions held (32 parameters, one
! half-life at 4, 14 pulses from 5; each line a starting value and a fit flag).
Algorithm Deconv
decon_CALCULATE
32
1
4
14
5
0.0210285 1
1.2 1
5 1
45 1
103 0
-0.588036 1
230 0
-0.534703 1
327 0
-0.347314 1
409 0
-0.376434 1
512 0
-0.559206 1
609 0
-0.369962 1
721 0
-0.634711 1
809 0
-0.449835 1
882 0
-0.498394 1
993 0
-0.415335 1
1069 0
-0.728633 1
1154 0
-0.420735 1
1232 0
-0.33388 1
1351 0
-0.774062 1
STORE_RESULTS
SAVE_GRF_ASCII deconv.grf
!
! Quillotan's automatic analysis finds the pulses of razevir_morning by
! itself: from a basal secretion of 0.02, a secretion SD of 5 and a half-life
! of 60 min, all fitted (one elimination component), it adds pulses where the
! residuals call for them, removes those not significant at P 0.05 and tests
! the residuals. Its argument lines: triage P, basal fit flag and value, SD
! fit flag and value, number of half-lives, their fit flag, the half-life.
SELECT razevir_morning.dat
Algorithm Quillotan
DECON_automatic
0.05
1
0.02
1
5
1
1
60
STORE_RESULTS
SAVE_GRF_ASCII quillotan.grf
!
! Rhythm: a 24-hour cosine fitted to razevir_rhythm, and the periodic scan.
SELECT razevir_rhythm.dat
Algorithm Cosine
COSINE_CALCULATE
24 T
<default> <default>
<default> <default>
<default> <default>
<default> <default>
STORE_RESULTS
SAVE_GRF_ASCII cosine.grf
Algorithm Periodic
SAVE_GRF_ASCII periodic.grf
!
! Summary books of every series' stored results and the file naming their
! columns, under their default names (the correlations need five series).
BOOKS
<default>
<default>
<default>
<default>
0
EXIT
