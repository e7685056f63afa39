#!/usr/bin/perl
# Dumps tables and walks NTX indexes with Perl XBase, in the line form of
# table_dump.h.
#
#   xbase_dump.pl TABLE.dbf... [--index FILE.ntx TABLE.dbf]... [--count TABLE.dbf]...
#
# For each table: a line "== TABLE.dbf", then one line per row, led by the
# deletion mark (' ' or '*'). For each index: a line "== FILE.ntx", then one
# line "key record" per entry, in index order. The reader is told not to chop
# blanks, since it would chop every trailing whitespace byte (CR and LF too);
# trailing 0x20 bytes are removed here. A table after --count is only opened,
# and gives "== TABLE.dbf" and "-- rows N".
use strict;
use warnings;
use XBase;
use XBase::Index;

binmode STDOUT;
$XBase::CLEARNULLS = 0;

sub escape {
  my ($s) = @_;
  $s =~ s/([^\x20-\x7E]|[\\|])/sprintf("\\x%02X", ord($1))/ge;
  return $s;
}

sub dump_table {
  my ($path) = @_;
  my $table = XBase->new(name => $path) or die "$path: " . XBase->errstr . "\n";
  my @types = $table->field_types;
  my @decimals = $table->field_decimals;
  print "== $path\n";
  for my $n (0 .. $table->last_record) {
    my ($deleted, @values) = $table->get_record($n);
    die "$path: row $n: " . $table->errstr . "\n" unless defined $deleted;
    my @parts = ($deleted ? '*' : ' ');
    for my $i (0 .. $#values) {
      my $v = $values[$i];
      if (!defined $v) {
        push @parts, '';
      } elsif ($types[$i] eq 'N') {
        push @parts, sprintf('%.*f', $decimals[$i], $v);
      } else {
        $v =~ s/ +$//;
        push @parts, escape($v);
      }
    }
    print join('|', @parts), "\n";
  }
  $table->close;
}

sub walk_index {
  my ($ntx, $path) = @_;
  my $table = XBase->new(name => $path) or die "$path: " . XBase->errstr . "\n";
  my $index = XBase::Index->new($ntx, dbf => $table, type => 'N')
      or die "$ntx: " . XBase::Index->errstr . "\n";
  print "== $ntx\n";
  $index->prepare_select;
  while (my ($key, $record) = $index->fetch) {
    print "$key $record\n";
  }
  $table->close;
}

sub count_rows {
  my ($path) = @_;
  my $table = XBase->new(name => $path) or die "$path: " . XBase->errstr . "\n";
  print "== $path\n-- rows ", $table->last_record + 1, "\n";
  $table->close;
}

while (@ARGV) {
  my $arg = shift @ARGV;
  if ($arg eq '--count') {
    count_rows(shift @ARGV);
  } elsif ($arg eq '--index') {
    walk_index(shift @ARGV, shift @ARGV);
  } else {
    dump_table($arg);
  }
}
